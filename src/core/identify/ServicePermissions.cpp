#include "core/identify/ServicePermissions.h"

#include "core/diag/Diag.h"
#include "core/session/PageChain.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/identify/CheckServiceAllow_Deprecated.h"
#include "core/identify/CheckServiceAllow_Kmb2_2_8.h"
#include "core/identify/CheckServiceAllow_KmbRg_2_8.h"
#include "core/identify/CheckServiceAllow_KmbRg_RevB.h"
#include "core/identify/CheckServiceAllow_KmbRg_RevC.h"
#include "core/identify/IdentificationState.h"
#include "core/web/TerminalFetch.h"
#include "core/identify/TerminalContext.h"
#include "core/session/WizardHost.h"

std::unique_ptr<CheckServiceAllow> ChooseServiceProbe(TerminalContext& context)
{
    const Session& s = context.session;
    if (s.DevType == DevTypes::KmbRg && s.KmbFw28())
        return std::make_unique<CheckServiceAllow_KmbRg_2_8>(context);
    if (s.DevType == DevTypes::Kmb2 && s.KmbFw28())
        return std::make_unique<CheckServiceAllow_Kmb2_2_8>(context);
    if (s.DevType == DevTypes::KmbRgRevB)
        return std::make_unique<CheckServiceAllow_KmbRg_RevB>(context);
    if (s.DevType == DevTypes::KmbRgRevC)
        return std::make_unique<CheckServiceAllow_KmbRg_RevC>(context);
    return std::make_unique<CheckServiceAllow_Deprecated>(context);
}

QList<int> ChaeckUsageAllPages(Session& session, WizardHost& host)
{
    const TDevice& d = session.EnsureDevice();
    WriteLog(QStringLiteral("ChaeckUsageAllPages: wifi/phone/wan"));
    WriteLog(d.HasWifi ? QStringLiteral("USE wifi") : QStringLiteral("NO USE wifi"));
    WriteLog(d.HasPhone ? QStringLiteral("USE sip ") + QString::number(d.PhonePorts) : QStringLiteral("NO USE sip"));
    WriteLog(d.UseInternet ? QStringLiteral("USE ppp") : QStringLiteral("NO USE ppp"));
    const QList<int> walk = ConfigurationWalk(d, session.DevType);
    WriteLog(
        QStringLiteral("wifi %1  fxs %2  wan %3\n").arg(int(d.HasWifi)).arg(int(d.HasPhone)).arg(int(d.UseInternet)));
    // The walk ends on the summary, so an earlier run that skipped page 11 leaves no Back link past it.
    for (qsizetype i = 0; i + 1 < walk.size(); ++i) {
        host.SetNextLink(walk[i], true, walk[i + 1]);
        host.SetBackLink(walk[i + 1], true, walk[i]);
    }
    return ConfigurationChain(d);
}

namespace {
// "http://host[:port]/path?query" -> "path?query"
QString PagePath(const QString& url)
{
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    const qsizetype slash = url.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
    return slash < 0 ? url : url.mid(slash + 1);
}
} // namespace

void CheckServiceAllow::NoteFailure(const QString& url, const FetchResult& failed)
{
    const QString error = failed.outcome == FetchResult::Outcome::SocketFailed
                              ? QStringLiteral("socket error %1: %2").arg(failed.code).arg(failed.error)
                              : QStringLiteral("HTTP %1").arg(failed.code);
    c_.ident.ProbeErrors.append({PagePath(url), error});
}
