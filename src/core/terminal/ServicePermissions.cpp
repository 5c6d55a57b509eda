#include "terminal/ServicePermissions.h"

#include "diag/Diag.h"
#include "session/Session.h"
#include "session/TerminalType.h"
#include "terminal/CheckServiceAllow_Deprecated.h"
#include "terminal/CheckServiceAllow_Kmb2_2_8.h"
#include "terminal/CheckServiceAllow_KmbRg_2_8.h"
#include "terminal/CheckServiceAllow_KmbRg_RevB.h"
#include "terminal/CheckServiceAllow_KmbRg_RevC.h"
#include "terminal/HttpProtocolError.h"
#include "terminal/IdentificationState.h"
#include "terminal/SocketError.h"
#include "terminal/TerminalContext.h"
#include "terminal/WizardHost.h"

// The two 2.8 tests need type and firmware together; a KMB-RG or KMB-2 with other firmware falls
// through to the last return.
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

QList<int> ConfigurationChain(const Session& session)
{
    // Before a device is recorded, the chain is that of a default TDevice.
    return session.Device ? ConfigurationChain(*session.Device) : ConfigurationChain(TDevice());
}

QList<int> ConfigurationChain(const TDevice& d)
{
    QList<int> chain{7};
    if (d.UseInternet)
        chain << 8;
    if (d.HasPhone)
        chain << 9;
    if (d.HasWifi)
        chain << 10;
    chain << (d.UseP2p ? 11 : 12);
    return chain;
}

QList<int> ChaeckUsageAllPages(Session& session, WizardHost& host)
{
    const TDevice& d = session.EnsureDevice();
    WriteLog(QStringLiteral("ChaeckUsageAllPages: wifi/phone/wan"));
    WriteLog(d.HasWifi ? QStringLiteral("USE wifi") : QStringLiteral("NO USE wifi"));
    WriteLog(d.HasPhone ? QStringLiteral("USE sip ") + QString::number(d.PhonePorts) : QStringLiteral("NO USE sip"));
    WriteLog(d.UseInternet ? QStringLiteral("USE ppp") : QStringLiteral("NO USE ppp"));
    const QList<int> chain = ConfigurationChain(session);
    WriteLog(
        QStringLiteral("wifi %1  fxs %2  wan %3\n").arg(int(d.HasWifi)).arg(int(d.HasPhone)).arg(int(d.UseInternet)));
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        host.SetNextLink(chain[i], true, chain[i + 1]);
        host.SetBackLink(chain[i + 1], true, chain[i]);
    }
    return chain;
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

void CheckServiceAllow::NoteSocketFailure(const QString& url, const SocketError& error)
{
    c_.ident.ProbeErrors.append(
        {PagePath(url), QStringLiteral("socket error %1: %2").arg(error.Code()).arg(QString::fromStdString(error.what()))});
}

void CheckServiceAllow::NoteHttpFailure(const QString& url, const HttpProtocolError& error)
{
    c_.ident.ProbeErrors.append({PagePath(url), QStringLiteral("HTTP %1").arg(error.Status())});
}
