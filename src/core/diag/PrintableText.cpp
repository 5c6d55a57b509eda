#include "core/diag/PrintableText.h"

namespace PrintableText {

bool IsHidden(char16_t u)
{
    if (u < 0x20 || (u >= 0x7f && u < 0xa0))
        return true;
    switch (u) {
    case 0x061c: // Arabic letter mark
    case 0x200e: // left-to-right and right-to-left marks
    case 0x200f:
    case 0x2028: // line and paragraph separators: a new line to some terminals
    case 0x2029:
    case 0xfeff: // zero-width no-break space
        return true;
    default:
        break;
    }
    // Embeddings and overrides (LRE RLE PDF LRO RLO), isolates (LRI RLI FSI PDI).
    return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

QString Escape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (!IsHidden(u)) {
            out += c;
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (u < 0x20 || u == 0x7f) {
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString Escape(QStringView text, qsizetype maxChars)
{
    // A negative maxChars means no limit.
    if (maxChars >= 0 && text.size() > maxChars)
        return Escape(text.first(maxChars)) + QChar(0x2026);
    return Escape(text);
}

QString Lines(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        out += Escape(text.sliced(start, (end < 0 ? text.size() : end) - start));
        if (end < 0)
            break;
        out += QLatin1Char('\n');
        start = end + 1;
    }
    return out;
}

} // namespace PrintableText
