#pragma once

#include "core/web/HttpProtocolError.h"
#include "core/web/SocketError.h"
#include "core/web/WebClient.h"

#include <QList>

// Serves the fuzz input's chunks as the answers to the requests in order; a chunk that starts with
// "!" stands for a failed request (socket error or refusal), and past the last chunk every page is
// missing (404).
class FuzzWebClient : public WebClient
{
public:
    explicit FuzzWebClient(QList<QString> pages)
        : pages_(std::move(pages))
    {
    }
    QString FetchPage(const QString&) override { return Next(); }
    QString PostMultipartForm(const QString&, const FormFields&) override { return Next(); }
    void Disconnect() override {}
    int requests = 0;

private:
    QString Next()
    {
        ++requests;
        if (pages_.isEmpty())
            throw HttpProtocolError(404, QStringLiteral("404 Not Found"));
        const QString page = pages_.takeFirst();
        if (page.startsWith(QLatin1String("!s")))
            throw SocketError(111, QStringLiteral("refused"));
        if (page.startsWith(QLatin1String("!h")))
            throw HttpProtocolError(403, QStringLiteral("403 Forbidden"));
        return page;
    }
    QList<QString> pages_;
};
