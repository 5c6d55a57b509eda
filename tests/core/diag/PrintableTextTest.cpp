#include "core/diag/PrintableText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char16_t* in;
    const char16_t* out;
};

TEST(PrintableText, ControlCharactersBecomeVisibleEscapes)
{
    const Case cases[] = {
        {u"firmware.tgz", u"firmware.tgz"},
        {u"a\nforged: line", u"a\\nforged: line"},
        {u"\x1b[2J\x1b]0;title\x07", u"\\x1b[2J\\x1b]0;title\\x07"},
        {u"cr\rtab\tnul\x0001", u"cr\\rtab\\tnul\\x01"},
        {u"del\x007f c1\x009b", u"del\\x7f c1\\u009b"},
        {u"back\\slash\\n", u"back\\\\slash\\\\n"},
        {u"Файл обновления", u"Файл обновления"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(PrintableText::Escape(in), QString::fromUtf16(c.out)) << in.toStdString();
    }
}

// Characters that reorder or hide the rest of a line: an override can show "exe.txt" as "txt.exe", a
// separator starts a new line on some terminals.
TEST(PrintableText, BidirectionalControlsAndSeparatorsBecomeVisibleEscapes)
{
    const Case cases[] = {
        {u"KMA-RG\u202e7702W", u"KMA-RG\\u202e7702W"},
        {u"\u202a\u202b\u202c\u202d", u"\\u202a\\u202b\\u202c\\u202d"},
        {u"\u2066a\u2067b\u2068c\u2069", u"\\u2066a\\u2067b\\u2068c\\u2069"},
        {u"\u200e\u200f\u061c", u"\\u200e\\u200f\\u061c"},
        {u"line\u2028forged\u2029para", u"line\\u2028forged\\u2029para"},
        {u"b\ufeffom", u"b\\ufeffom"},
        // Neighbours that are ordinary text stay as they are.
        {u"\u2010\u2027\u202f\u2065\u206a\u2026", u"\u2010\u2027\u202f\u2065\u206a\u2026"},
        {u"مرحبا", u"مرحبا"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(PrintableText::Escape(in), QString::fromUtf16(c.out)) << in.toStdString();
    }
}

TEST(PrintableText, LinesKeepTheLineFeedsBetweenEscapedLines)
{
    const Case cases[] = {
        {u"Терминал не отвечает\nПовторите", u"Терминал не отвечает\nПовторите"},
        {u"a\rb\n\x1b"
         u"[2Jc\n",
         u"a\\rb\n\\x1b[2Jc\n"},
        {u"\n\n", u"\n\n"},
        {u"", u""},
        {u"x\u202e\ny", u"x\\u202e\ny"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(PrintableText::Lines(in), QString::fromUtf16(c.out)) << in.toStdString();
    }
}

TEST(PrintableText, EmbeddedNulIsEscaped)
{
    // The NUL is appended as a QChar because the table's strings are read up to their terminator
    // and could not hold one.
    const QString in = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(PrintableText::Escape(in), QStringLiteral("a\\x00b"));
}

TEST(PrintableText, CutKeepsAtMostTheLimitAndSaysSo)
{
    EXPECT_EQ(PrintableText::Escape(u"abcdef", 3), QStringLiteral("abc") + QChar(0x2026));
    EXPECT_EQ(PrintableText::Escape(u"abc", 3), QStringLiteral("abc"));
    // The limit counts characters before escaping: two newlines are kept and become four
    // characters of output.
    EXPECT_EQ(PrintableText::Escape(u"\n\n\n\n", 2), QStringLiteral("\\n\\n") + QChar(0x2026));
}

} // namespace
