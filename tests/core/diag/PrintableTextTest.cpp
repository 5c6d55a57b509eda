/*
 * Checks that escaped text stays on one line: control characters come out as visible escapes, a
 * backslash is doubled so that escapes and literal text stay distinct, and Cyrillic passes
 * unchanged.
 */
#include "diag/PrintableText.h"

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
