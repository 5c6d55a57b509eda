#include "core/web/MultipartBody.h"

#include <QRandomGenerator>

QByteArray MultipartBody::ToEightBit(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar ch : text)
        bytes.append(ch.unicode() <= 0xff ? char(ch.unicode()) : '?');
    return bytes;
}

QByteArray MultipartBody::QuotedPrintable(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    int lineLength = 0;
    auto put = [&](const QByteArray& piece) {
        // A soft line break keeps every encoded line within 76 characters, "=" included.
        if (lineLength + piece.size() > 75) {
            out.append("=\r\n");
            lineLength = 0;
        }
        out.append(piece);
        lineLength += int(piece.size());
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        const bool last = i + 1 == bytes.size();
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        if (literal) {
            put(QByteArray(1, char(c)));
        } else {
            const char code[] = {'=', hex[c >> 4], hex[c & 0xf]};
            put(QByteArray(code, 3));
        }
    }
    return out;
}

QByteArray MultipartBody::Build(const FormFields& fields, const QByteArray& boundary)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + ToEightBit(name) + "\"\r\n";
        body += "Content-Type: text/plain\r\n";
        body += "Content-Transfer-Encoding: quoted-printable\r\n";
        body += "\r\n";
        body += QuotedPrintable(ToEightBit(value));
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

QByteArray MultipartBody::ContentType(const QByteArray& boundary)
{
    return "multipart/form-data; boundary=" + boundary;
}

QByteArray MultipartBody::NewBoundary()
{
    auto* rng = QRandomGenerator::global();
    return "--------" + QByteArray::number(rng->generate64(), 16).rightJustified(16, '0');
}
