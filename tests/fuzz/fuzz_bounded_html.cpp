// The status page as the report view is given it: any page, within small limits so they are met often.
#include "FuzzInput.h"
#include "core/report/BoundedHtml.h"

#include <QRegularExpression>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool utf8 = in.Byte() & 1;
    BoundedHtml::Limits limits;
    limits.maxChars = 64 + in.Byte() * 16;
    limits.maxTableDepth = 1 + in.Byte() % 4;
    limits.maxDepth = 1 + in.Byte() % 8;
    limits.maxElements = 1 + in.Byte() % 32;
    limits.maxTagChars = 8 + in.Byte();
    const QString page = FuzzInput::Text(in.Rest(), utf8);
    const QString out = BoundedHtml::Bound(page, limits);
    // Only a lone "<" grows, into "&lt;".
    if (out.size() > 4 * limits.maxChars)
        std::abort();
    // The tables kept, counted from their own start and end tags, never nest past the bound.
    static const QRegularExpression tag(QStringLiteral("<(/?)table\\b"), QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    int starts = 0;
    for (auto it = tag.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).isEmpty()) {
            ++starts;
            if (++depth > limits.maxTableDepth)
                std::abort();
        } else if (depth > 0) {
            --depth;
        }
    }
    if (starts > limits.maxElements)
        std::abort();
    return 0;
}
