// The simulator's request parser and form decoding, fed bytes directly.
#include "SimFormFields.h"
#include "SimHttpParser.h"

#include "ParamName.h"

#include <gtest/gtest.h>

namespace {

// Checks two pieces of the simulator on plain bytes, with no socket involved. The first half runs
// a table of requests through SimHttpParser: each ParseCase row holds the input and the expected
// outcome, and the fixture passes the row to one test body. The second half builds SimFormFields
// from a query string and from a multipart body, then looks up the decoded values by name. The
// tests share no state, since each makes its own parser or field set.
struct ParseCase
{
    const char* name;
    QByteArray input;
    SimHttpParser::Result result;
    // Compared only when the parser ends in Error; the 0 in other rows is a filler.
    int errorStatus;
    // Target and body are compared only after Done, so rows that expect NeedMore or Error leave
    // both empty.
    const char* target;
    const char* body;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class SimParser : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(SimParser, ParsesOrRefuses)
{
    const ParseCase& c = GetParam();
    SimHttpParser p;
    // Fed one byte at a time: a request split anywhere must give the same result.
    SimHttpParser::Result r = SimHttpParser::Result::NeedMore;
    // The loop ends at the first Done or Error, so later bytes are not fed. Input that runs out
    // first leaves NeedMore, which is what the "body still coming" row expects.
    for (int i = 0; i < c.input.size() && r == SimHttpParser::Result::NeedMore; ++i)
        r = p.Feed(c.input.mid(i, 1));
    EXPECT_EQ(r, c.result) << c.name;
    if (r == SimHttpParser::Result::Error) {
        EXPECT_EQ(p.ErrorStatus(), c.errorStatus) << c.name;
    }
    if (r == SimHttpParser::Result::Done) {
        EXPECT_EQ(p.Request().target, QByteArray(c.target)) << c.name;
        EXPECT_EQ(p.Request().body, QByteArray(c.body)) << c.name;
    }
}

// Content-Length 5 in "post" covers a, b, CR, LF and c, so a line break inside the body is data.
// "body still coming" announces 9 bytes but brings 2. "huge body" must fail on the announced
// length alone, as no body byte follows.
INSTANTIATE_TEST_SUITE_P(
    Requests, SimParser,
    ::testing::Values(ParseCase{"get", "GET /a%26b?x=1&y=%2B HTTP/1.1\r\nHost: h\r\n\r\n", SimHttpParser::Result::Done,
                                0, "/a%26b?x=1&y=%2B", ""},
                      ParseCase{"post", "POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nab\r\nc",
                                SimHttpParser::Result::Done, 0, "/p", "ab\r\nc"},
                      ParseCase{"bare line feeds", "GET /x HTTP/1.0\nHost: h\n\n", SimHttpParser::Result::Done, 0, "/x",
                                ""},
                      ParseCase{"body still coming", "POST /p HTTP/1.1\r\nContent-Length: 9\r\n\r\nab",
                                SimHttpParser::Result::NeedMore, 0, "", ""},
                      ParseCase{"chunked", "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
                                SimHttpParser::Result::Error, 501, "", ""},
                      ParseCase{"bad length", "POST /p HTTP/1.1\r\nContent-Length: -3\r\n\r\n",
                                SimHttpParser::Result::Error, 400, "", ""},
                      ParseCase{"huge body", "POST /p HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n",
                                SimHttpParser::Result::Error, 413, "", ""},
                      ParseCase{"no version", "GET /x\r\n\r\n", SimHttpParser::Result::Error, 400, "", ""},
                      ParseCase{"header without colon", "GET /x HTTP/1.1\r\nBroken\r\n\r\n",
                                SimHttpParser::Result::Error, 400, "", ""},
                      ParseCase{"endless head", "GET /x HTTP/1.1\r\nX: " + QByteArray(70000, 'a'),
                                SimHttpParser::Result::Error, 413, "", ""}),
    [](const auto& info) { return ParamName(info.param.name, info.index); });

TEST(SimFormFields, QueryDecodingAndLastValueWins)
{
    // A plus sign means a blank and %2B a real plus, so DC%2B%2B%20TCP becomes "DC++ TCP". The
    // name a comes twice and keeps its last value, 2.
    const SimFormFields f = SimFormFields::FromQuery("srvName=DC%2B%2B%20TCP&submit=+Apply%2FSave+&a=1&a=2&flag&e=");
    EXPECT_EQ(f.Value(QStringLiteral("srvName")), QStringLiteral("DC++ TCP"));
    EXPECT_EQ(f.Value(QStringLiteral("submit")), QStringLiteral(" Apply/Save "));
    EXPECT_EQ(f.Value(QStringLiteral("a")), QStringLiteral("2"));
    EXPECT_TRUE(f.Has(QStringLiteral("flag")));
    EXPECT_TRUE(f.Has(QStringLiteral("e")));
    EXPECT_FALSE(f.Has(QStringLiteral("missing")));
    // A broken escape stays as it came.
    EXPECT_EQ(SimFormFields::FromQuery("k=100%&j=%zz").Value(QStringLiteral("k")), QStringLiteral("100%"));
}

TEST(SimFormFields, MultipartPartsQuotedPrintableAndPlain)
{
    // In the first part =3D is an equals sign, =E9 is the Latin-1 byte for é, and the = at the
    // line end joins the two lines.
    const QByteArray body = "--XyZ\r\n"
                            "Content-Disposition: form-data; name=\"username\"\r\n"
                            "Content-Type: text/plain\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                            "a=3Db=E9 long=\r\n line\r\n"
                            "--XyZ\r\n"
                            "Content-Disposition: form-data; name=\"mtu\"\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                            "\r\n"
                            "--XyZ\r\n"
                            "Content-Disposition: form-data; name=\"plain\"\r\n\r\n"
                            "x\r\ny\r\n"
                            "--XyZ--\r\n";
    const SimFormFields f = SimFormFields::FromMultipart(body, "multipart/form-data; boundary=XyZ");
    // The empty mtu part has to count as a field too, otherwise the size would be 2.
    ASSERT_EQ(f.All().size(), 3);
    EXPECT_EQ(f.Value(QStringLiteral("username")), QStringLiteral("a=bé long line"));
    EXPECT_EQ(f.Value(QStringLiteral("mtu")), QString());
    EXPECT_EQ(f.Value(QStringLiteral("plain")), QStringLiteral("x\r\ny"));
    // Without a boundary in the content type the parts can't be told apart, so the result has no
    // fields.
    EXPECT_TRUE(SimFormFields::FromMultipart(body, "multipart/form-data").IsEmpty());
}

} // namespace
