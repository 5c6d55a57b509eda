// Session-key scanner: any page, split into lines as the client splits it.
#include "FuzzInput.h"
#include "core/web/SessionKeyScanner.h"
#include "core/web/WebClient.h"

#include <boost/regex.hpp>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool utf8 = in.Byte() & 1;
    const QString page = FuzzInput::Text(in.Rest(), utf8);
    const QStringList lines = WebClient::SplitIntoLines(page, QStringLiteral("fuzz_session_key.txt"));
    const QString key = SessionKeyScanner::Scan(lines);
    // A key is cut from a 20-character window, so it can never be longer.
    if (key.size() > 20)
        std::abort();
    // The log form of a key never shows a run of eight digits.
    static const boost::wregex digits(L"[0-9]{8,}");
    if (boost::regex_search(SessionKeyScanner::Redacted(page).toStdWString(), digits))
        std::abort();
    return 0;
}
