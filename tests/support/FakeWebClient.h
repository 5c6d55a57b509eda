#pragma once

#include "core/web/BudgetExceeded.h"
#include "core/web/HttpProtocolError.h"
#include "core/web/SocketError.h"
#include "core/web/WebClient.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

// A web client that serves canned pages by request target ("/info.html") and records every request in
// order, as the simulator's journal does. Targets it does not know answer 404, or `fallback` when one is
// set (a writer's terminal answers every key page alike). A target under a prefix given to FailSocket or
// FailStatus fails instead.
class FakeWebClient : public WebClient
{
public:
    struct Reply
    {
        enum class Kind { Page, Socket, Http } kind = Kind::Page;
        QString body;
        int code = 0;
    };

    void Page(const QString& target, const QString& body) { replies[target] = {Reply::Kind::Page, body, 0}; }
    void Refuse(const QString& target, int status) { replies[target] = {Reply::Kind::Http, QString(), status}; }
    void Unreachable(int code = 111) { unreachable = code; }
    // Every target that starts with `prefix` fails with a socket error, or with the HTTP status.
    void FailSocket(const QString& prefix) { failures[prefix] = 0; }
    void FailStatus(const QString& prefix, int status) { failures[prefix] = status; }
    // Serves a different body on each request of the target, the last one again after the list ends.
    void Sequence(const QString& target, const QStringList& bodies) { sequences[target] = bodies; }
    // Runs before each request is answered: what the front end looks like while a request waits.
    std::function<void(const QString& target)> onFetch;
    // The same moment, told as "GET target" or "POST target".
    std::function<void(const QString& request)> onRequest;
    // The budget runs out when this target is asked while one is set: the run took too long as a whole.
    QString budgetRunsOutAt;
    std::optional<QString> fallback;

    QString FetchPage(const QString& url) override { return Answer(QStringLiteral("GET"), url); }
    QString PostMultipartForm(const QString& url, const FormFields& fields) override
    {
        posts << qMakePair(Target(url), fields);
        return Answer(QStringLiteral("POST"), url);
    }
    void Disconnect() override { ++disconnects; }
    void SetBudget(int budgetMs) override { budgets << budgetMs; }

    // The raw target of a URL: everything from the first "/" after the host.
    static QString Target(const QString& url)
    {
        const qsizetype hostStart = url.indexOf(QStringLiteral("://"));
        const qsizetype slash = url.indexOf(QLatin1Char('/'), hostStart < 0 ? 0 : hostStart + 3);
        return slash < 0 ? QStringLiteral("/") : url.mid(slash);
    }

    QMap<QString, Reply> replies;
    QMap<QString, QStringList> sequences;
    QMap<QString, int> failures; // prefix: 0 for a socket error, else the HTTP status
    QStringList targets;
    QStringList requests;     // "GET target", "POST target"
    QList<bool> multipartSeen; // the client's multipart mode at each request
    QList<QPair<QString, FormFields>> posts;
    int unreachable = 0;
    int disconnects = 0;
    QList<int> budgets; // every SetBudget in order

private:
    QString Answer(const QString& method, const QString& url)
    {
        const QString target = Target(url);
        targets << target;
        requests << method + QLatin1Char(' ') + target;
        multipartSeen << MultipartMode();
        if (onFetch)
            onFetch(target);
        if (onRequest)
            onRequest(requests.last());
        if (unreachable)
            throw SocketError(unreachable, QStringLiteral("connection refused"));
        for (auto it = failures.constBegin(); it != failures.constEnd(); ++it)
            if (target.startsWith(it.key())) {
                if (it.value() == 0)
                    throw SocketError(104, QStringLiteral("reset"));
                throw HttpProtocolError(it.value(), QStringLiteral("status"));
            }
        if (target == budgetRunsOutAt && !budgets.isEmpty() && budgets.last() > 0)
            throw BudgetExceeded(budgets.last());
        if (sequences.contains(target)) {
            QStringList& bodies = sequences[target];
            return bodies.size() > 1 ? bodies.takeFirst() : bodies.value(0);
        }
        const auto it = replies.constFind(target);
        if (it == replies.constEnd()) {
            if (fallback)
                return *fallback;
            throw HttpProtocolError(404, QStringLiteral("404 Not Found"));
        }
        if (it->kind == Reply::Kind::Socket)
            throw SocketError(it->code, QStringLiteral("socket"));
        if (it->kind == Reply::Kind::Http)
            throw HttpProtocolError(it->code, QStringLiteral("refused"));
        return it->body;
    }
};
