// kmsim's request parser: a request fed in pieces of any size.
#include "FuzzInput.h"
#include "SimHttpParser.h"

#include <cstdlib>

// Feeds the same request to two parsers, one in pieces and one at once, and aborts when their
// results, error statuses or parsed fields differ.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // Gives 1 to 64 bytes, so the loop below always advances: a byte of 130 makes pieces of 3.
    const int piece = 1 + in.Byte() % 64;
    const QByteArray rest = in.Rest();
    SimHttpParser parser;
    SimHttpParser::Result result = SimHttpParser::Result::NeedMore;
    // Stops at the first result other than NeedMore, so later pieces are never fed. With an empty
    // rest nothing is fed and the result stays NeedMore, which the whole feed must then return
    // too.
    for (qsizetype at = 0; at < rest.size() && result == SimHttpParser::Result::NeedMore; at += piece)
        result = parser.Feed(rest.mid(at, piece));
    // Where the request is cut must not matter: the whole of it at once gives the same answer.
    SimHttpParser whole;
    if (whole.Feed(rest) != result)
        std::abort();
    if (result == SimHttpParser::Result::Error && whole.ErrorStatus() != parser.ErrorStatus())
        std::abort();
    if (result == SimHttpParser::Result::Done) {
        const SimHttpRequest& a = parser.Request();
        const SimHttpRequest& b = whole.Request();
        if (a.method != b.method || a.target != b.target || a.version != b.version || a.headers != b.headers ||
            a.body != b.body)
            std::abort();
    }
    if (result == SimHttpParser::Result::Error) {
        const int status = parser.ErrorStatus();
        if (status != 400 && status != 411 && status != 413 && status != 501)
            std::abort();
    }
    if (result == SimHttpParser::Result::Done) {
        const SimHttpRequest& r = parser.Request();
        if (r.method.isEmpty() || r.body.size() > SimHttpParser::MaxBodyBytes)
            std::abort();
        (void)r.Path();
        (void)r.Query();
        (void)r.Header("Content-Length");
    }
    return 0;
}
