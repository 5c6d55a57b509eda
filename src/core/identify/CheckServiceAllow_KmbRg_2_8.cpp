#include "core/identify/CheckServiceAllow_KmbRg_2_8.h"

#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/identify/TerminalContext.h"
#include "core/web/TerminalFetch.h"
#include "core/web/TerminalUrl.h"
#include "core/web/WebClient.h"

std::optional<QStringList> CheckServiceAllow_KmbRg_2_8::getMainHtml()
{
    const QString prefix = QStringLiteral("CheckServiceAllow_KmbRg_2_8.getMainHtml : ");
    const QString url = DevUrl(c_.session, QStringLiteral("main.html"));
    WriteLog(prefix + url);
    const FetchResult fetched =
        TerminalFetch(c_.web, c_.failures).Get(url, {FailureReport::BoxOnly, FailureReport::BoxOnly, prefix});
    if (!fetched.Ok()) {
        NoteFailure(url, fetched);
        return std::nullopt;
    }
    return WebClient::SplitIntoLines(fetched.page, QStringLiteral("CheckServiceAllow_KmbRg_2_8_getMainHtml.txt"));
}

bool CheckServiceAllow_KmbRg_2_8::FlagSet(const QString& token)
{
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
