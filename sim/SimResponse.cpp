/*
 * Builds the answers the simulated web interfaces return: pages in one of two encodings, and error
 * pages whose title and heading repeat the status.
 */
#include "SimResponse.h"

SimResponse SimResponse::Html(const QString& page, bool utf8)
{
    SimResponse r;
    if (utf8) {
        r.contentType = "text/html; charset=UTF-8";
        r.body = page.toUtf8();
    } else {
        // The Broadcom-style pages are plain ASCII; any other character goes out as Latin-1.
        r.contentType = "text/html";
        // Latin-1 has one byte per character, so characters outside it cannot be carried over.
        r.body = page.toLatin1();
    }
    return r;
}

SimResponse SimResponse::Error(int status)
{
    SimResponse r;
    r.status = status;
    // The phrase appears twice in the body, so status 404 reads "404 Not Found" in both title and
    // heading.
    const QByteArray reason = ReasonPhrase(status);
    r.body = "<html><head><title>" + QByteArray::number(status) + " " + reason + "</title></head>\n<body>\n<h1>" +
             QByteArray::number(status) + " " + reason + "</h1>\n</body></html>\n";
    return r;
}

QByteArray SimResponse::ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    // Statuses not listed still get a phrase, so the result is never empty.
    default:
        return "Error";
    }
}
