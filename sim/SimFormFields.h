#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The fields of a settings request, in the order sent, whatever way they came: a GET query,
// a URL-encoded body or a multipart/form-data body (parts quoted-printable, base64 or plain).
class SimFormFields
{
public:
    static SimFormFields FromQuery(const QByteArray& query);
    static SimFormFields FromMultipart(const QByteArray& body, const QByteArray& contentType);
    // The fields of a request: its query first, then its body by its content type.
    static SimFormFields FromRequest(const QByteArray& query, const QByteArray& body, const QByteArray& contentType);

    bool Has(const QString& name) const;
    // Last value of the field (a later field of the same name wins, as in the terminals' CGI).
    QString Value(const QString& name, const QString& fallback = QString()) const;
    QList<QPair<QString, QString>> All() const { return fields_; }
    bool IsEmpty() const { return fields_.isEmpty(); }
    void Append(const SimFormFields& other) { fields_.append(other.fields_); }

    static QByteArray PercentDecode(const QByteArray& text, bool plusIsSpace);
    static QByteArray QuotedPrintableDecode(const QByteArray& text);
    // UTF-8 when the bytes are valid UTF-8, else one character per byte.
    static QString BytesToText(const QByteArray& bytes);

private:
    QList<QPair<QString, QString>> fields_;
};
