#include "core/web/WebClient.h"
#include "core/Texts.h"

#include "core/diag/Diag.h"
#include "core/web/SessionKeyScanner.h"
#include "core/web/TerminalFetch.h"

QStringList WebClient::SplitIntoLines(const QString& page, const QString& scratchName)
{
    return ScratchRoundTrip(page, scratchName);
}

QString WebClient::GetSessionKeyFromPage(const QString& url, FailureSink& failures)
{
    WriteLog(QStringLiteral("GetSessionKeyFromPage"));
    WriteLog(QStringLiteral("Попытка запроса: ") + url);
    const FetchResult fetched =
        TerminalFetch(*this, failures).Get(url, {FailureReport::BoxOnly, FailureReport::BoxOnly, QString()});
    if (!fetched.Ok())
        return QString();
    WriteLog(Texts::InfoPageReceived);
    const QStringList lines = SplitIntoLines(fetched.page, QStringLiteral("session_key_temp.txt"));
    WriteLog(Texts::LinesFound(lines.size()));
    return SessionKeyScanner::Scan(lines);
}
