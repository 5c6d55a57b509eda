#include "core/web/TerminalUrl.h"

#include "core/session/Session.h"

QString DevUrl(const Session& session, const QString& path)
{
    QString url = QStringLiteral("http://") + session.DevAddr;
    if (session.settings.httpPort != 80)
        url += QLatin1Char(':') + QString::number(session.settings.httpPort);
    return url + QLatin1Char('/') + path;
}
