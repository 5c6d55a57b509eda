#include "terminal/CheckServiceAllow_KmbRg_2_8.h"

#include "diag/Diag.h"
#include "session/Session.h"
#include "terminal/HttpProtocolError.h"
#include "terminal/ProbeReport.h"
#include "terminal/SocketError.h"
#include "terminal/TerminalContext.h"
#include "terminal/TerminalUrl.h"
#include "terminal/WebClient.h"

std::optional<QStringList> CheckServiceAllow_KmbRg_2_8::getMainHtml()
{
    const QString prefix = QStringLiteral("CheckServiceAllow_KmbRg_2_8.getMainHtml : ");
    const QString url = DevUrl(c_.session, QStringLiteral("main.html"));
    WriteLog(prefix + url);
    QString page;
    try {
        page = c_.web.FetchPage(url);
    } catch (const SocketError& e) {
        WriteLog(prefix + QString::number(e.Code()));
        NoteSocketFailure(url, e);
        ProbeReport::Socket(c_.dialogs, c_.host, e, false);
        return std::nullopt;
    } catch (const HttpProtocolError& e) {
        WriteLog(prefix + QString::number(e.Status()));
        NoteHttpFailure(url, e);
        ProbeReport::Http(c_.dialogs, c_.host, url, e, false);
        return std::nullopt;
    }
    return WebClient::SplitIntoLines(page, QStringLiteral("CheckServiceAllow_KmbRg_2_8_getMainHtml.txt"));
}

bool CheckServiceAllow_KmbRg_2_8::FlagSet(const QString& token)
{
    // The page is loaded anew for each flag, so one failed request spoils one answer and not the
    // others. A line with the token but no "1" does not end the search.
    const auto lines = getMainHtml();
    if (!lines)
        return false;
    for (const QString& line : *lines)
        if (line.contains(token) && line.contains(QLatin1Char('1')))
            return true;
    return false;
}

void CheckServiceAllow_KmbRg_2_8::Check()
{
    TDevice& device = c_.session.EnsureDevice();
    device.UseInternet = IsPppoeAllowed();
    device.HasPhone = IsVoiceAllowed();
    device.HasWifi = IsWifiAllowed();
    device.UsePortRoles = false;
    device.UseP2p = IsPortMappingAllowed();
}
