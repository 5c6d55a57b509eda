#pragma once

#include "terminal/WebClient.h"

#include <QByteArray>
#include <functional>

struct Session;

// The terminal web client over libcurl. One cookie store and connection cache live as long as the
// client; every request gets its own easy handle, so a request started from a nested event (a click
// while another request waits) cannot disturb the one under way.
//
// Each request: the session's web account as Basic authentication, sent with the first request (not to
// another host after a redirect); Accept "text/html, */*" and the old client's User-Agent; the URL as
// built (no re-encoding, dot segments kept; characters outside ASCII become "?"); HTTP/1.1; a body with
// Content-Length (no chunked encoding, no Expect: 100-continue); connect and overall time-outs; a cap on
// the response size. While it runs, the curl multi handle is polled every 20 ms with the Qt event loop
// served in between, so the window keeps painting.
class CurlWebClient : public WebClient
{
public:
    explicit CurlWebClient(const Session& session);
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    QString FetchPage(const QString& url) override;
    QString PostMultipartForm(const QString& url, const FormFields& fields) override;
    void Disconnect() override;

    static constexpr const char* UserAgent = "Mozilla/3.0 (compatible; Indy Library)";

    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 60000;
    qint64 maxResponseBytes = 8 * 1024 * 1024;
    // Run between polls while a request waits; by default the Qt event loop is served.
    std::function<void()> idle;
    // Asked between polls: true gives the request up with OperationCancelled (the program is being ended).
    std::function<bool()> abandon;
    // Sees curl's status after each step of a request's wait and returns the one to act on; a test sets
    // it to make the multi handle fail as it does when curl runs out of memory or loses a socket.
    std::function<int(int status)> waitStatus;

    // The URL as it goes on the wire: every character outside ASCII becomes "?".
    static QByteArray WireUrl(const QString& url);

private:
    QString Perform(const QString& url, const QByteArray* postBody, const QByteArray& postContentType);

    const Session& session_;
    void ReleaseShare();

    void* share_ = nullptr; // CURLSH: cookies, connections and names shared by the requests
    int active_ = 0;        // requests under way (one may be nested in another's wait)
    bool releasePending_ = false;
};
