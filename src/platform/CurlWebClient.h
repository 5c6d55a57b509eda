#pragma once

#include "core/web/WebClient.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <functional>

struct Session;

// The terminal web client over libcurl. One cookie store and connection cache live as long as the
// client; every request gets its own easy handle, so a request started from a nested event (a click
// while another request waits) cannot disturb the one under way.
//
// Each request: the session's web account as Basic authentication, sent with the first request (not to
// another host after a redirect); Accept "text/html, */*" and the old client's User-Agent; the URL as
// built (no re-encoding, dot segments kept; characters outside ASCII become "?"); redirects followed only
// to the address and port of the first request and only over http (any other is an HttpProtocolError
// naming the target, decided before anything connects there); HTTP/1.1; a body with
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

    // Time-outs in program time: the program's time scale shortens them like every other wait, but a
    // scaled time-out never drops below MinRealTimeoutMs of real time (or the unscaled value, when that
    // is shorter), so a loaded machine does not fail requests that are merely slow.
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 60000;
    static constexpr int MinRealTimeoutMs = 3000;
    qint64 maxResponseBytes = 8 * 1024 * 1024;
    // A page of more lines than this is refused like an oversized one: every line becomes a string of
    // its own, and a page of nothing but line breaks would take hundreds of megabytes.
    qint64 maxResponseLines = 100000;

    // An overall budget for the requests that follow (program time from now): a request that would
    // end after it is cut short and throws BudgetExceeded. 0 removes the budget.
    void SetBudget(int budgetMs) override;
    // Run between polls while a request waits; by default the Qt event loop is served.
    std::function<void()> idle;
    // Asked between polls: true gives the request up with OperationCancelled (the program is being ended).
    std::function<bool()> abandon;
    // Sees curl's status after each step of a request's wait and returns the one to act on; a test sets
    // it to make the multi handle fail as it does when curl runs out of memory or loses a socket.
    std::function<int(int status)> waitStatus;

    // The URL as it goes on the wire: every character outside ASCII becomes "?".
    static QByteArray WireUrl(const QString& url);

    static constexpr int MaxRedirects = 10;

    // The connection the first request of a redirect chain had.
    struct Origin
    {
        QByteArray ip;
        int port = -1;
    };

private:
    // What one request of a chain left: a redirect's status and absolute target, or nothing.
    struct Hop
    {
        long status = 0;
        QByteArray redirect; // absolute, without an account part
        QByteArray location; // the Location header as the terminal sent it
    };
    // Follows redirects itself, each decided before anything connects to its target.
    QString Perform(const QString& url, const QByteArray* postBody, const QByteArray& postContentType);
    QString PerformOne(const QByteArray& wireUrl, const QByteArray* postBody, const QByteArray& postContentType,
                       Origin& origin, Hop& hop);

    const Session& session_;
    void ReleaseShare();

    // The budget is spent (within `slackMs`) when its program time has passed and, like a request's
    // time-out, at least MinRealTimeoutMs of real time (or the budget itself, when shorter): a scaled run
    // on a loaded machine does not end an identification that is merely slow.
    bool BudgetSpent(int slackMs) const;
    qint64 BudgetFloorLeftMs() const; // real milliseconds left of that floor
    qint64 deadlineMs_ = -1; // program time when the budget runs out; -1: none
    int budgetMs_ = 0;
    QElapsedTimer budgetRealClock_;
    qint64 budgetRealFloorMs_ = 0;
    void* share_ = nullptr; // CURLSH: cookies, connections and names shared by the requests
    int active_ = 0;        // requests under way (one may be nested in another's wait)
    bool releasePending_ = false;
};
