#pragma once

#include <QByteArray>
#include <QString>

// Turns a response body into text: by the charset of the Content-Type header; for an HTML page also by a
// charset given in a meta element; without any, each byte becomes the character of the same code.
class ResponseDecoder
{
public:
    static QString Decode(const QByteArray& body, const QByteArray& contentType);
    // The charset parameter of a Content-Type value, lower case; empty when it has none.
    static QByteArray CharsetOf(const QByteArray& contentType);
    // The charset of an http-equiv Content-Type meta element (or a meta charset attribute) near the top
    // of the page; empty when there is none.
    static QByteArray MetaCharset(const QByteArray& body);
};
