#include "netsetup/AdapterSetup.h"

#include "Clock.h"
#include "Dialogs.h"
#include "diag/Diag.h"
#include "netsetup/AdapterChangePlan.h"
#include "netsetup/AdapterListLogic.h"
#include "netsetup/PingCounter.h"
#include "session/Session.h"
#include "session/TerminalType.h"

QString AdapterSetup::Waiting()
{
    return QStringLiteral("Идёт процесс, подождите...");
}

QString AdapterSetup::ChangeTitle()
{
    return QStringLiteral("Статус изменения сетевых настроек на вашем компьютере:");
}

namespace {
QString ChangeFailed()
{
    return QStringLiteral("Сбой изменения настроек");
}
QString RestoreFailed()
{
    return QStringLiteral("Сбой восстановления настроек");
}
QString Restored()
{
    return QStringLiteral("Восстановлены");
}
} // namespace

AdapterSetup::AdapterSetup(AdapterConfigurator& configurator, EchoClient& echo, Clock& clock, DialogSink& dialogs,
                           AdapterSetupView& view)
    : configurator_(configurator)
    , echo_(echo)
    , clock_(clock)
    , dialogs_(dialogs)
    , view_(view)
{
}

void AdapterSetup::LaunchError()
{
    dialogs_.ErrorBox(QStringLiteral("Ошибка запуска"),
                      QStringLiteral("Ошибка запуска внешнего приложения\nВернитесь на предыдущую страницу и "
                                     "повторите попытку"));
    view_.ShowBack(true);
}

bool AdapterSetup::Reachable(Session& session, bool& error)
{
    error = false;
    PingCounter counter(session.PingReplies, session.PingMisses);
    counter.Start();
    bool more = true;
    while (more && !stop_) {
        const auto echo = echo_.Send(session.DevAddr, EchoTimeoutMs);
        if (echo == EchoClient::Echo::Error) {
            error = true;
            return false;
        }
        more = echo == EchoClient::Echo::Reply ? counter.OnReply() : counter.OnMiss();
    }
    if (stop_)
        return false;
    clock_.SleepMs(session.PingSettleMs);
    return counter.Answered();
}

bool AdapterSetup::SetAdapterInfo(Session& session)
{
    WriteLog(QStringLiteral("TFPage4::SetAdapterInfo: старт"));
    if (!session.AdapterList) {
        dialogs_.ErrorBox(QStringLiteral("Программная ошибка"), QStringLiteral("Отсутствует список сетевых карт"));
        return false;
    }
    const auto chosen = AdapterListLogic::LastSelected(session.AdapterList.get());
    if (!chosen)
        return false;
    view_.SetMainRes(Waiting());
    view_.SetDnsRes(Waiting());
    view_.ShowNext(false);
    view_.ShowBack(false);
    // Another adapter that an earlier run changed gets its settings back first: only one saved record
    // is kept, and the user has now cabled a different adapter to the terminal.
    if (session.AdapterChanged && session.SavedAdapter && session.SavedAdapter->AdapterName != chosen->AdapterName) {
        const bool restored = RestoreAdapter(session.SavedAdapter);
        view_.ShowNext(false);
        view_.ShowBack(false);
        view_.SetTitle(ChangeTitle());
        view_.SetMainRes(Waiting());
        view_.SetDnsRes(Waiting());
        if (!restored && !stop_) {
            // Left as it is, the first adapter would stay changed with nothing to restore it from.
            WriteLog(QStringLiteral("restore of ") + session.SavedAdapter->AdapterName + QStringLiteral(" failed"));
            view_.SetMainRes(RestoreFailed());
            view_.SetDnsRes(RestoreFailed());
            view_.ShowBack(true);
            return false;
        }
        session.AdapterChanged = false;
        session.SavedAdapter.reset();
    }
    selected_ = chosen;
    const SIfcInfo& adapter = *selected_;

    QString family;
    if (session.DevType == DevTypes::KmaRg || session.DevType == DevTypes::KmaRgRevB)
        family = QStringLiteral("KMA");
    else if (IsKmbType(session.DevType))
        family = QStringLiteral("KMB");
    bool answered = false;
    bool mainFailed = false;
    bool dnsFailed = false;
    if (!family.isEmpty()) {
        WriteLog(QStringLiteral("SetAdapterInfo: попытка настройки под %1 ").arg(family) + session.DevAddr);
        const AdapterChangePlan plan = AdapterChangePlan::For(adapter, session);
        if (plan.setAddress && !stop_) {
            // Marked before the command runs: a close that arrives while it runs must restore.
            MarkChanged(session, adapter);
            const auto r = configurator_.SetAddress(adapter, session.my_ip_addr, session.my_mask, session.DevAddr);
            if (r == AdapterConfigurator::Result::NotStarted) {
                LaunchError();
                return false;
            }
            if (r != AdapterConfigurator::Result::Ok) {
                view_.SetMainRes(ChangeFailed());
                mainFailed = true;
            }
        }
        WriteLog(QStringLiteral("ONT cur dns = ") + adapter.Dns);
        WriteLog(QStringLiteral("ONT kma host = ") + session.DevAddr);
        if (plan.setDns && !stop_) {
            WriteLog(QStringLiteral("ONT dns cmd = ") + configurator_.DnsCommandText(adapter, session.my_dns));
            MarkChanged(session, adapter);
            const auto r = configurator_.SetDns(adapter, session.my_dns);
            if (r == AdapterConfigurator::Result::NotStarted) {
                LaunchError();
                return false;
            }
            if (r != AdapterConfigurator::Result::Ok) {
                view_.SetDnsRes(ChangeFailed());
                dnsFailed = true;
            }
        }
        if (stop_)
            return false;
        bool error = false;
        answered = Reachable(session, error);
        if (stop_)
            return false;
        if (answered) {
            if (family == QStringLiteral("KMA")) {
                session.webUser = session.settings.webUserName;
                session.webPassword = session.settings.webUserPassword;
            }
            // A step that failed keeps its failure text: the change is not reported as done.
            const QString changed = QStringLiteral("Изменены (") + session.DevType + QLatin1Char(')');
            if (!mainFailed)
                view_.SetMainRes(changed);
            if (!dnsFailed)
                view_.SetDnsRes(changed);
            WriteLog(QStringLiteral("Устройство %1 ").arg(family) + session.DevAddr + QStringLiteral(" доступно"));
            view_.ShowNext(true);
            view_.ShowBack(true);
            return true;
        }
        WriteLog(QStringLiteral("Устройство %1 ").arg(family) + session.DevAddr + QStringLiteral(" недоступно"));
        WriteLog(QStringLiteral("Проверьте правильность подключения"));
        if (error)
            WriteLog(QStringLiteral("Ping к %1 на ").arg(family) + session.DevAddr + QStringLiteral(" не установлен"));
    }
    if (!mainFailed)
        view_.SetMainRes(QStringLiteral("Ошибка"));
    if (!dnsFailed)
        view_.SetDnsRes(QStringLiteral("Ошибка"));
    view_.ShowNext(false);
    view_.ShowBack(true);
    return false;
}

void AdapterSetup::MarkChanged(Session& session, const SIfcInfo& adapter)
{
    // Only the first change saves: later runs see the wizard's own settings on the adapter.
    if (!session.SavedAdapter)
        session.SavedAdapter = std::make_shared<SIfcInfo>(adapter);
    session.AdapterChanged = true;
}

bool AdapterSetup::RestoreAdapterInfo(Session& session)
{
    view_.ShowNext(false);
    view_.ShowBack(false);
    if (!session.SavedAdapter)
        return true;
    return RestoreAdapter(session.SavedAdapter);
}

bool AdapterSetup::RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved)
{
    view_.ShowNext(false);
    view_.ShowBack(false);
    selected_ = saved;
    view_.SetTitle(QStringLiteral("Восстановление настроек вашей карты"));
    view_.SetMainRes(Waiting());
    view_.SetDnsRes(Waiting());

    const auto address = configurator_.RestoreAddress(*saved);
    if (address == AdapterConfigurator::Result::NotStarted) {
        LaunchError();
        return false;
    }
    view_.SetMainRes(address == AdapterConfigurator::Result::Ok ? Restored() : RestoreFailed());
    WriteLog(QStringLiteral("retirn dns cmd = ") + configurator_.RestoreDnsCommandText(*saved));
    const auto dns = configurator_.RestoreDns(*saved);
    if (dns == AdapterConfigurator::Result::NotStarted) {
        LaunchError();
        return false;
    }
    view_.SetDnsRes(dns == AdapterConfigurator::Result::Ok ? Restored() : RestoreFailed());
    return address == AdapterConfigurator::Result::Ok && dns == AdapterConfigurator::Result::Ok;
}
