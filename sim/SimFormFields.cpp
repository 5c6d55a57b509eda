/*
 * Turns submitted form data into an ordered list of name and value pairs, from a query string, a
 * URL-encoded body or a multipart body. FromRequest reads the query first and then the body,
 * choosing the parser by content type. Splitting is done on raw bytes, and only then are the
 * pieces decoded and converted to text, so encoded separators stay inside their values. Repeated
 * names are kept as separate entries, and Value returns the last of them.
 */
#include "SimFormFields.h"

#include <QStringDecoder>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Finds one parameter in a header value, so form-data; name="a" yields a for "name". The name must
// be passed in lower case, since the header's names are lowered before comparing. The value keeps
// its case, which a boundary depends on. The result is empty when the parameter is absent.
QByteArray HeaderParameter(const QByteArray& header, const QByteArray& name)
{
    const QList<QByteArray> parts = header.split(';');
    for (const QByteArray& raw : parts) {
        const QByteArray part = raw.trimmed();
        const int eq = part.indexOf('=');
        if (eq <= 0 || part.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return QByteArray();
}

} // namespace

// With plusIsSpace, "%41+b" becomes "A b". A % without two hex digits after it is copied as it
// stands.
QByteArray SimFormFields::PercentDecode(const QByteArray& text, bool plusIsSpace)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // The decoded byte skips the plus rule below, so %2B gives a real plus sign and
                // not a space.
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

// "=41" becomes "A". An equals sign that starts neither a line break nor two hex digits is kept as
// text.
QByteArray SimFormFields::QuotedPrintableDecode(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '=') {
            out.append(c);
            continue;
        }
        // A soft line break joins two encoded lines.
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            i += 1;
            continue;
        }
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        if (i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// Tries UTF-8 first and falls back to Latin-1 for the whole text on any error: a byte E9 followed
// by a space is invalid UTF-8 and reads as é.
QString SimFormFields::BytesToText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily, and storing the result as a QString is what runs it. With auto
    // here, hasError() would be asked before anything had been decoded.
    const QString text = decoder(bytes);
    if (!decoder.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// "a=1&&b" gives a with "1" and b with an empty value; the empty piece is skipped. Only the first
// equals sign separates, so "a=b=c" gives a the value "b=c".
SimFormFields SimFormFields::FromQuery(const QByteArray& query)
{
    SimFormFields f;
    if (query.isEmpty())
        return f;
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        const QByteArray name = eq >= 0 ? pair.left(eq) : pair;
        const QByteArray value = eq >= 0 ? pair.mid(eq + 1) : QByteArray();
        f.fields_.append({BytesToText(PercentDecode(name, true)), BytesToText(PercentDecode(value, true))});
    }
    return f;
}

// Walks from delimiter to delimiter. Text before the first one is ignored, and a delimiter
// followed by "--" ends the body. Without a boundary there is nothing to split on, so the result
// is empty.
SimFormFields SimFormFields::FromMultipart(const QByteArray& body, const QByteArray& contentType)
{
    SimFormFields f;
    const QByteArray boundary = HeaderParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return f;
    const QByteArray delimiter = "--" + boundary;
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        // Skip the line break after the delimiter.
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        else if (body.mid(pos, 1) == "\n")
            pos += 1;
        const int next = body.indexOf(delimiter, pos);
        // A part with no delimiter after it is incomplete and is dropped.
        if (next < 0)
            break;
        QByteArray part = body.mid(pos, next - pos);
        // The line break before the next delimiter belongs to the delimiter.
        if (part.endsWith("\r\n"))
            part.chop(2);
        else if (part.endsWith('\n'))
            part.chop(1);
        // An empty line ends the part's headers. Bare line feeds are accepted as well, and sep is
        // the length of the separator to skip: 4 or 2. Without an empty line, the whole part is
        // taken as headers and the content is empty.
        int headEnd = part.indexOf("\r\n\r\n");
        int sep = 4;
        if (headEnd < 0) {
            headEnd = part.indexOf("\n\n");
            sep = 2;
        }
        const QByteArray head = headEnd >= 0 ? part.left(headEnd) : part;
        QByteArray content = headEnd >= 0 ? part.mid(headEnd + sep) : QByteArray();
        QByteArray name;
        QByteArray encoding;
        for (QByteArray line : head.split('\n')) {
            line = line.trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-disposition")
                name = HeaderParameter(value, "name");
            else if (key == "content-transfer-encoding")
                encoding = value.toLower();
        }
        if (encoding == "quoted-printable") {
            content = QuotedPrintableDecode(content);
            // The encoder ends every value with a line break of its own.
            if (content.endsWith("\r\n"))
                content.chop(2);
            else if (content.endsWith('\n'))
                content.chop(1);
        } else if (encoding == "base64") {
            content = QByteArray::fromBase64(content.trimmed());
        }
        // A part without a name is left out, since it could not be looked up.
        if (!name.isEmpty())
            f.fields_.append({BytesToText(name), BytesToText(content)});
        pos = next;
    }
    return f;
}

SimFormFields SimFormFields::FromRequest(const QByteArray& query, const QByteArray& body, const QByteArray& contentType)
{
    SimFormFields f = FromQuery(query);
    if (body.isEmpty())
        return f;
    const QByteArray type = contentType.toLower();
    // The lowered copy serves only this test; the original goes to the parser because the boundary
    // is case-sensitive. A body of another type is read as URL-encoded, trimmed so that a closing
    // line break does not end up in the last value.
    if (type.startsWith("multipart/form-data"))
        f.Append(FromMultipart(body, contentType));
    else
        f.Append(FromQuery(body.trimmed()));
    return f;
}

bool SimFormFields::Has(const QString& name) const
{
    for (const auto& field : fields_)
        if (field.first == name)
            return true;
    return false;
}

// The last match wins, so a later field replaces an earlier one of the same name. A field that is
// present but empty returns empty, not the fallback.
QString SimFormFields::Value(const QString& name, const QString& fallback) const
{
    QString found = fallback;
    for (const auto& field : fields_)
        if (field.first == name)
            found = field.second;
    return found;
}
