#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class FailureSink;

// One form field of a multipart post: name and value, in the order the form sends them.
using FormFields = QList<QPair<QString, QString>>;

// The client of the terminal's web server (DevConnect): one long-lived client shared by every page.
// Basic authentication with the session's web account on every request, cookies kept for the client's
// life, redirects followed, the URL sent exactly as built. Requests block their caller; the platform's
// client keeps the window painting meanwhile.
//
// Failures: SocketError (no connection, or it broke; the socket error number) and HttpProtocolError
// (an error status; the status code). After a failure nothing of the request survives.
class WebClient
{
public:
    virtual ~WebClient() = default;

    // GET of the URL; the response body decoded by its charset (header or meta, else Latin-1).
    virtual QString FetchPage(const QString& url) = 0;
    // POST of a multipart/form-data body made of the fields in order (MultipartBody); returns the response.
    virtual QString PostMultipartForm(const QString& url, const FormFields& fields) = 0;
    // Closes the connections; errors are swallowed. Used by the close sequence.
    virtual void Disconnect() = 0;
    // The time the requests from now on may take in all (identification with its probes); a request that
    // would run past it is cut short and throws BudgetExceeded. 0 removes the limit. A client that keeps
    // no time of its own has nothing to cut and ignores it.
    virtual void SetBudget(int budgetMs) { (void)budgetMs; }

    // While on, every request carries the content type multipart/form-data and the request header
    // Content-Disposition: form-data. Switched on only by a MultipartScope, so it cannot stay on.
    bool MultipartMode() const { return multipartMode_; }

    // Splits a page into lines through the named scratch file (kept as a dump when logging is on).
    static QStringList SplitIntoLines(const QString& page, const QString& scratchName);

    // Fetches the page and cuts the session key out of it (SessionKeyScanner). A failed fetch is told to
    // `failures` (the error box, without log lines) and gives the empty key; nothing is thrown for it.
    QString GetSessionKeyFromPage(const QString& url, FailureSink& failures);

private:
    friend class MultipartScope;
    bool multipartMode_ = false;
};

// Multipart mode for the life of the scope: the writers open one around their posts; whatever way they
// leave it (an exception included), the mode is off again.
class MultipartScope
{
public:
    explicit MultipartScope(WebClient& web)
        : web_(web)
        , was_(web.multipartMode_)
    {
        web_.multipartMode_ = true;
    }
    ~MultipartScope() { web_.multipartMode_ = was_; }
    MultipartScope(const MultipartScope&) = delete;
    MultipartScope& operator=(const MultipartScope&) = delete;

private:
    WebClient& web_;
    bool was_;
};
