#pragma once

#include "core/web/WebClient.h"

#include <QByteArray>

// The multipart/form-data body of PostMultipartForm, built by hand so the request goes out as plain data
// with a Content-Length. Each field is one part:
//   --BOUNDARY
//   Content-Disposition: form-data; name="NAME"
//   Content-Type: text/plain
//   Content-Transfer-Encoding: quoted-printable
//   (empty line)
//   VALUE as 8-bit text, quoted-printable
// and the body ends with the closing boundary line. Lines end with CR LF.
class MultipartBody
{
public:
    static QByteArray Build(const FormFields& fields, const QByteArray& boundary);
    // The request's content type: "multipart/form-data; boundary=BOUNDARY".
    static QByteArray ContentType(const QByteArray& boundary);
    // A fresh boundary for one request.
    static QByteArray NewBoundary();

    // One byte per character: up to U+00FF its code, any other character "?".
    static QByteArray ToEightBit(const QString& text);
    // RFC 2045 quoted-printable, soft line breaks keeping lines at 76 characters at most.
    static QByteArray QuotedPrintable(const QByteArray& bytes);
};
