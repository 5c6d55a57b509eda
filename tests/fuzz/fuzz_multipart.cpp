// The multipart body builder and the response decoder.
#include "FuzzInput.h"
#include "core/web/MultipartBody.h"
#include "core/web/ResponseDecoder.h"

#include <cstdlib>

namespace {

// Aborts unless the encoded form of raw keeps to short, printable lines and decodes back to the
// same bytes.
void CheckQuotedPrintable(const QByteArray& raw)
{
    const QByteArray qp = MultipartBody::QuotedPrintable(raw);
    // Splitting at LF leaves the CR on the line, so it is cut off before the length and control
    // character checks.
    for (const QByteArray& line : qp.split('\n')) {
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        // RFC 2045: at most 76 characters per encoded line, only printable ASCII.
        if (l.size() > 76)
            std::abort();
        // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
        // control characters.
        for (char ch : l)
            if (static_cast<uint8_t>(ch) < 0x20 && ch != '\t')
                std::abort();
        for (char ch : l)
            if (static_cast<uint8_t>(ch) > 0x7e)
                std::abort();
    }
    // Decoding gives back the bytes exactly.
    QByteArray back;
    for (qsizetype i = 0; i < qp.size(); ++i) {
        if (qp.at(i) != '=') {
            back.append(qp.at(i));
        } else if (qp.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else {
            // For "=3D" the two hex digits give 0x3D, and i += 2 with the loop's own step passes
            // all three characters.
            back.append(char(qp.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 2;
        }
    }
    if (back != raw)
        std::abort();
}

} // namespace

// Bit 0 of the first byte picks the decoder or the builder; bits 1 and 2 set how field names and
// values become text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const QList<QByteArray> chunks = in.Chunks();
    if (mode & 1) {
        // Response decoder: first chunk the Content-Type value, the rest the body.
        const QByteArray contentType = chunks.value(0);
        const QByteArray body = chunks.mid(1).join('\xff');
        const QString text = ResponseDecoder::Decode(body, contentType);
        (void)text;
        (void)ResponseDecoder::CharsetOf(contentType);
        (void)ResponseDecoder::MetaCharset(body);
        return 0;
    }
    // Builder: chunks in pairs of field name and value.
    FormFields fields;
    // A last chunk without a partner is dropped: five chunks make two fields.
    for (qsizetype i = 0; i + 1 < chunks.size(); i += 2)
        fields.append({FuzzInput::Text(chunks[i], mode & 2), FuzzInput::Text(chunks[i + 1], mode & 4)});
    const QByteArray boundary = MultipartBody::NewBoundary();
    const QByteArray body = MultipartBody::Build(fields, boundary);
    if (!body.endsWith("--" + boundary + "--\r\n"))
        std::abort();
    // The opening delimiter may have no CRLF before it, so startsWith counts it separately. The
    // sum is a lower bound: extra matches pass.
    if (body.count("\r\n--" + boundary + "\r\n") + body.startsWith("--" + boundary + "\r\n") <
        static_cast<qsizetype>(fields.size()))
        std::abort();
    for (const auto& field : fields)
        CheckQuotedPrintable(MultipartBody::ToEightBit(field.second));
    return 0;
}
