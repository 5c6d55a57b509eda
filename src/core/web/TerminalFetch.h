#pragma once

#include "core/web/WebClient.h"

#include <QString>

class FailureSink;

// How one kind of failure of a request is reported.
enum class FailureReport {
    Full,    // the log lines, then the error box and Back
    LogOnly, // the log lines only: the caller goes on
    BoxOnly, // the error box and Back, without the log lines
};

// What a request does when it fails: per kind of failure, and an extra log line (the prefix followed by
// the socket error number or the status) when `failureLog` is set.
struct FetchPolicy
{
    FailureReport socket = FailureReport::Full;
    FailureReport http = FailureReport::Full;
    QString failureLog;
};

struct FetchResult
{
    enum class Outcome { Page, SocketFailed, HttpFailed };
    Outcome outcome = Outcome::Page;
    QString page; // the decoded answer; empty after a failure
    int code = 0; // the socket error number or the HTTP status of a failure
    QString error; // what the failure said, for reports that name it
    bool Ok() const { return outcome == Outcome::Page; }
};

// The one place where a request to the terminal is made, its failures caught and reported: the
// identification, the probes, the session keys, and the writers and the report after them. What differs
// between callers is the policy; what a failure means for the caller is read from the result.
class TerminalFetch
{
public:
    TerminalFetch(WebClient& web, FailureSink& failures)
        : web_(web)
        , failures_(failures)
    {
    }

    FetchResult Get(const QString& url, const FetchPolicy& policy = {});
    FetchResult Post(const QString& url, const FormFields& fields, const FetchPolicy& policy = {});

    // The three log lines of a connection that failed with the socket error number `code`.
    static void LogSocketFailure(int code);

    // The texts of the two error boxes.
    static const QString SocketCaption;
    static const QString SocketText;
    static const QString HttpCaption;
    static const QString HttpText;

private:
    template <typename Request> FetchResult Run(const QString& url, const FetchPolicy& policy, Request request);

    WebClient& web_;
    FailureSink& failures_;
};
