#include "core/web/MultipartBody.h"
#include "core/web/ResponseDecoder.h"

#include <gtest/gtest.h>

namespace {

TEST(MultipartBody, PartsInOrderWithQuotedPrintableValues)
{
    const FormFields fields{{QStringLiteral("submit"), QStringLiteral("1")},
                            {QStringLiteral("empty"), QString()},
                            {QStringLiteral("action"), QStringLiteral("Сохранить изменения")}};
    const QByteArray body = MultipartBody::Build(fields, "BOUND");
    const QByteArray expected = "--BOUND\r\n"
                                "Content-Disposition: form-data; name=\"submit\"\r\n"
                                "Content-Type: text/plain\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n"
                                "\r\n"
                                "1\r\n"
                                "--BOUND\r\n"
                                "Content-Disposition: form-data; name=\"empty\"\r\n"
                                "Content-Type: text/plain\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n"
                                "\r\n"
                                "\r\n"
                                "--BOUND\r\n"
                                "Content-Disposition: form-data; name=\"action\"\r\n"
                                "Content-Type: text/plain\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n"
                                "\r\n"
                                "????????? ?????????\r\n"
                                "--BOUND--\r\n";
    EXPECT_EQ(body, expected);
    EXPECT_EQ(MultipartBody::ContentType("BOUND"), QByteArray("multipart/form-data; boundary=BOUND"));
}

struct QpCase
{
    QByteArray in;
    QByteArray out;
};

TEST(MultipartBody, QuotedPrintableEncodesWhatMustBeEncoded)
{
    const QpCase cases[] = {
        {"plain", "plain"},
        {"a=b", "a=3Db"},
        {"trailing ", "trailing=20"},
        {"tab\tinside", "tab\tinside"},
        {"\xe9t\xe9", "=E9t=E9"},
        {"line\r\nbreak", "line=0D=0Abreak"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MultipartBody::QuotedPrintable(c.in), c.out) << c.in.constData();
}

TEST(MultipartBody, LongValuesGetSoftLineBreaks)
{
    const QByteArray value(200, 'x');
    const QByteArray encoded = MultipartBody::QuotedPrintable(value);
    const auto lines = encoded.split('\n');
    for (const auto& line : lines)
        EXPECT_LE(line.size(), 77); // 76 and the CR
    QByteArray decoded = encoded;
    decoded.replace("=\r\n", "");
    EXPECT_EQ(decoded, value);
}

TEST(MultipartBody, EightBitConversionTurnsOtherCharactersIntoQuestionMarks)
{
    EXPECT_EQ(MultipartBody::ToEightBit(QStringLiteral("ab\u00e9\u00ff\u0410\u20ac")), QByteArray("ab\xe9\xff??"));
}

TEST(MultipartBody, BoundariesDifferPerRequest)
{
    EXPECT_NE(MultipartBody::NewBoundary(), MultipartBody::NewBoundary());
}

struct DecodeCase
{
    const char* name;
    QByteArray body;
    QByteArray contentType;
    QString text;
};

TEST(ResponseDecoder, ByHeaderThenMetaElseLatin1)
{
    const QByteArray cp1251 = "\xc2\xe5\xf0\xf1\xe8\xff"; // "Версия" in windows-1251
    const DecodeCase cases[] = {
        {"header", cp1251, "text/html; charset=windows-1251", QStringLiteral("Версия")},
        {"header_quoted", cp1251, "text/html; charset=\"Windows-1251\"", QStringLiteral("Версия")},
        {"meta_http_equiv",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head>" + cp1251,
         "text/html",
         QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                        "charset=windows-1251\"></head>Версия")},
        {"meta_charset", "<meta charset=utf-8>\xd0\x92", "", QStringLiteral("<meta charset=utf-8>В")},
        {"none_is_latin1", cp1251, "text/html", QString::fromLatin1(cp1251)},
        {"unknown_charset_is_latin1", "\xe9", "text/html; charset=x-no-such", QStringLiteral("\u00e9")},
        {"meta_ignored_for_plain_text", "<meta charset=utf-8>\xd0\x92", "text/plain",
         QString::fromLatin1("<meta charset=utf-8>\xd0\x92")},
        // One byte the charset cannot read is replaced alone; the rest keeps its letters.
        {"utf8_with_one_bad_byte", "\xd0\x92\xd0\xb5\xd1\x80\xff\xd1\x81\xd0\xb8\xd1\x8f",
         "text/html; charset=utf-8", QStringLiteral("Вер\ufffdсия")},
        {"meta_utf8_with_a_cut_sequence", "<meta charset=utf-8>\xd0\x92\xd0 \xd0\xb5", "",
         QStringLiteral("<meta charset=utf-8>В\ufffd е")},
        {"utf8_cut_at_the_end", "\xd0\x92\xd0", "text/html; charset=utf-8", QStringLiteral("В\ufffd")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResponseDecoder::Decode(c.body, c.contentType), c.text) << c.name;
}

} // namespace
