// A child's progress lines as the bench reads them: bytes in pieces of any size cut into lines, each
// taken only when well-formed, and what is taken written and read back unchanged.
#include "FuzzInput.h"
#include "core/bench/BenchProgress.h"
#include "core/bench/ProgressLines.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int piece = 1 + in.Byte();
    const int maxLine = 16 + in.Byte() * 8;
    const QByteArray bytes = in.Rest();
    ProgressLines lines(maxLine);
    for (qsizetype i = 0; i < bytes.size(); i += piece) {
        for (const QByteArray& line : lines.Feed(bytes.mid(i, piece))) {
            if (line.size() > maxLine || line.contains('\n'))
                std::abort();
            const auto p = BenchProgress::FromLine(line);
            if (!p)
                continue;
            if (p->percent < -1 || p->percent > 100 || p->secondsLeft < -1 ||
                p->stage.size() > BenchProgress::kMaxText || p->status.size() > BenchProgress::kMaxText)
                std::abort();
            const auto back = BenchProgress::FromLine(p->ToLine().chopped(1));
            if (!back || !(*back == *p))
                std::abort();
        }
    }
    return 0;
}
