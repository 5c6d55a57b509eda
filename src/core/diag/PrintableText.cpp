/*
 * Escapes text one UTF-16 unit at a time and passes ordinary characters through unchanged. The
 * bounded form cuts before it escapes, so no escape is split, but the result can be longer than
 * maxChars.
 */
#include "PrintableText.h"

namespace PrintableText {

QString Escape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (u < 0x20 || u == 0x7f) {
            // Zero-padded to two digits: 0x07 gives "\x07".
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        } else if (u >= 0x80 && u < 0xa0) {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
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

} // namespace PrintableText
