#include "terminal/WebClient.h"
#include "Texts.h"

#include "diag/Diag.h"
#include "terminal/HttpProtocolError.h"
#include "terminal/ProbeReport.h"
#include "terminal/SessionKeyScanner.h"
#include "terminal/SocketError.h"
#include "terminal/WizardHost.h"

QStringList WebClient::SplitIntoLines(const QString& page, const QString& scratchName)
{
    return ScratchRoundTrip(page, scratchName);
}

QString WebClient::GetSessionKeyFromPage(const QString& url, DialogSink& dialogs, WizardHost& host)
{
    WriteLog(QStringLiteral("GetSessionKeyFromPage"));
    WriteLog(QStringLiteral("Попытка запроса: ") + url);
    QString page;
    try {
        page = FetchPage(url);
    } catch (const SocketError& e) {
        ProbeReport::Socket(dialogs, host, e, false);
        return QString();
    } catch (const HttpProtocolError& e) {
        ProbeReport::Http(dialogs, host, url, e, false);
        return QString();
    }
    host.ProcessEvents();
    WriteLog(Texts::InfoPageReceived);
    const QStringList lines = SplitIntoLines(page, QStringLiteral("session_key_temp.txt"));
    WriteLog(Texts::LinesFound(lines.size()));
    return SessionKeyScanner::Scan(lines);
}
