#include "core/netsetup/AdapterSetup.h"

#include "core/diag/PrintableText.h"
#include "core/Texts.h"

#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/netsetup/AdapterChangePlan.h"
#include "core/netsetup/AdapterListLogic.h"
#include "core/netsetup/KeptSettings.h"
#include "core/netsetup/SubnetConflict.h"
#include "core/netsetup/PingCounter.h"
#include "core/session/Session.h"
#include "core/session/StartPageLogic.h"
#include "core/session/TerminalType.h"

QString AdapterSetup::LoopbackText()
{
    return QStringLiteral("Не требуются: терминал на этом компьютере");
}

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

// The five collaborators are held by reference and must outlive this object. The store and the
// adapter source are not among them: both may be null, and the methods that use them check first.
AdapterSetup::AdapterSetup(AdapterConfigurator& configurator, EchoClient& echo, Clock& clock, DialogSink& dialogs,
                           AdapterSetupView& view)
    : configurator_(configurator)
    , echo_(echo)
    , clock_(clock)
    , dialogs_(dialogs)
    , view_(view)
{
}

void AdapterSetup::RequestStop()
{
    // The flag is set before the interrupt, so that code woken from a sleep already finds it set.
    stop_ = true;
    clock_.Interrupt();
}

void AdapterSetup::RecordBeforeChange(const SIfcInfo& adapter)
{
    if (current_ && current_->saved.AdapterName == adapter.AdapterName)
        return;
    // An adapter that a written configuration left in a terminal's subnet has its real old settings in
    // its kept record: those are the ones to restore, not the terminal's settings it carries now.
    std::optional<RestoreRecord> kept;
    for (const RestoreRecord& r : KeptRecords())
        if (r.saved.AdapterName == adapter.AdapterName)
            kept = r;
    // The first snapshot of a run is the one that counts: a second change must not take the wizard's
    // own settings for the ones to restore.
    current_ = kept ? *kept : configurator_.Snapshot(adapter);
    if (kept)
        WriteLog(QStringLiteral("the kept settings of %1 are the ones to restore").arg(adapter.AdapterName));
    if (!store_)
        return;
    QString error;
    if (store_->Save(*current_, &error)) {
        recorded_ << adapter.AdapterName;
        // Now the restore record holds them: one record of the adapter, never two.
        if (kept)
            store_->RemoveKept(adapter.AdapterName);
        WriteLog(QStringLiteral("restore record written for ") + adapter.AdapterName);
    } else {
        WriteLog(QStringLiteral("restore record not written: ") + error);
    }
}

bool AdapterSetup::KeepChange(const SIfcInfo& adapter)
{
    bool kept = false;
    if (store_ && recorded_.removeAll(adapter.AdapterName) > 0) {
        QString error;
        kept = store_->Keep(adapter.AdapterName, &error);
        if (kept)
            WriteLog(QStringLiteral("the old settings of %1 are kept: %2")
                         .arg(adapter.AdapterName, KeptSettings::RestoreCommand(adapter.AdapterName)));
        else
            WriteLog(QStringLiteral("the old settings of %1 could not be kept: %2").arg(adapter.AdapterName, error));
    }
    current_.reset();
    return kept;
}

QString AdapterSetup::KeptText(const Session& session) const
{
    if (!session.AdapterChanged || !session.ConfigSaved || !session.SavedAdapter)
        return session.RestoredAdapter ? KeptSettings::Restored(*session.RestoredAdapter) : QString();
    const SIfcInfo& saved = *session.SavedAdapter;
    return store_ && recorded_.contains(saved.AdapterName) ? KeptSettings::Farewell(saved)
                                                           : KeptSettings::NotSaved(saved);
}

QList<RestoreRecord> AdapterSetup::KeptRecords(QStringList* unusable)
{
    if (!store_)
        return {};
    QStringList lines;
    const QList<RestoreRecord> records = store_->ListKept(&lines);
    for (const QString& line : lines)
        WriteLog(line);
    if (unusable)
        *unusable << lines;
    return records;
}

bool AdapterSetup::RestoreFromRecord(const RestoreRecord& record, bool kept)
{
    view_.ShowNext(false);
    view_.ShowBack(false);
    view_.SetTitle(QStringLiteral("Восстановление настроек вашей карты"));
    view_.SetMainRes(Waiting());
    view_.SetDnsRes(Waiting());
    WriteLog(QStringLiteral("restore from record of ") + record.saved.AdapterName);
    const auto r = configurator_.RestoreFrom(record);
    if (r != AdapterConfigurator::Result::Ok)
        WriteLog(QStringLiteral("restore from record failed: ") + configurator_.LastFailure());
    if (r == AdapterConfigurator::Result::NotStarted) {
        LaunchError();
        return false;
    }
    const QString text = r == AdapterConfigurator::Result::Ok ? Restored() : RestoreFailed();
    view_.SetMainRes(text);
    view_.SetDnsRes(text);
    if (r != AdapterConfigurator::Result::Ok)
        return false;
    if (store_ && kept)
        store_->RemoveKept(record.saved.AdapterName);
    else if (store_)
        store_->Remove(record.saved.AdapterName);
    return true;
}

QString AdapterSetup::RestoreQuestion(const RestoreRecord& record)
{
    // Both values go in with one arg call: a "%2" inside an adapter name is then not taken for the
    // place of the time.
    return QStringLiteral("Программа была прервана, не вернув настройки сетевой карты.\nВосстановить настройки %1, "
                          "сохранённые %2?")
        .arg(record.saved.AdapterName, record.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

QString AdapterSetup::AdapterRefusal(const RestoreRecord& record, bool& present)
{
    present = true;
    if (!source_)
        return QString();
    QList<DiscoveredAdapter> adapters;
    if (!source_->Discover(adapters)) {
        present = false;
        return QStringLiteral("список сетевых карт этого компьютера не удалось прочитать");
    }
    for (const DiscoveredAdapter& a : adapters)
        if (a.SystemName == record.saved.AdapterName)
            return AdapterListLogic::CaptionFor(a)
                       ? QString()
                       : QStringLiteral("это не проводная сетевая карта, которую меняет эта программа");
    present = false;
    return QStringLiteral("этой сетевой карты сейчас нет на компьютере");
}

QString AdapterSetup::RestoreFailedText(const StaleOutcome& outcome)
{
    QStringList parts;
    for (const StaleOutcome::Failure& f : outcome.failures) {
        const QString adapter = PrintableText::Escape(f.adapter, 64);
        const QString reason = PrintableText::Escape(f.reason, 300);
        QString text = QStringLiteral("Не удалось восстановить настройки сетевой карты %1: %2.\n").arg(adapter, reason);
        text += f.absent ? QStringLiteral("Подключите эту сетевую карту и запустите мастер снова: он предложит "
                                          "восстановить её настройки. Или восстановите их позже командой:\n")
                         : QStringLiteral("Сохранённые настройки не потеряны. Повторите восстановление командой:\n");
        text += QStringLiteral("kmctl restore --adapter %1").arg(adapter);
        parts << text;
    }
    if (parts.isEmpty() && outcome.failed > 0)
        parts << QStringLiteral("Не удалось восстановить настройки сетевой карты.\nПодробности: kmctl restore");
    return parts.join(QStringLiteral("\n\n"));
}

AdapterSetup::StaleOutcome AdapterSetup::RestoreStale(const QString& adapterName, bool ask)
{
    StaleOutcome out;
    if (!store_)
        return out;
    const QList<RestoreRecord> records = store_->List();
    for (const QString& line : store_->Unusable()) {
        ++out.unusable;
        out.report << line;
        out.setAside << line;
    }
    for (const RestoreRecord& record : records) {
        const QString& name = record.saved.AdapterName;
        if (!adapterName.isEmpty() && name != adapterName)
            continue;
        const QString saved = record.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (store_->OwnerRunning(record)) {
            ++out.busy;
            out.report << QStringLiteral("%1: её меняет процесс %2 (с %3), карта не тронута")
                              .arg(name)
                              .arg(record.pid)
                              .arg(saved);
            continue;
        }
        // An adapter of another network namespace is another adapter, whatever its name: it is put back
        // only from where it was taken.
        const QString here = store_->NetworkNamespace();
        if (!record.netns.isEmpty() && !here.isEmpty() && record.netns != here) {
            ++out.failed;
            out.report << QStringLiteral("%1: настройки, сохранённые %2, принадлежат сетевой карте пространства имён "
                                         "сети %3, а не этого (%4): запустите kmctl restore там; запись о них осталась")
                              .arg(name, saved, record.netns, here);
            continue;
        }
        // Checked before the question: a record is acted on only for an adapter this program would change.
        bool present = true;
        const QString refusal = AdapterRefusal(record, present);
        if (!refusal.isEmpty() && present) {
            ++out.unusable;
            out.setAside << store_->SetAside(name, QStringLiteral("%1: %2").arg(name, refusal));
            out.report << out.setAside.last();
            continue;
        }
        if (!refusal.isEmpty()) {
            ++out.failed;
            out.report << QStringLiteral("%1: настройки, сохранённые %2, не восстановлены (%3); запись о них осталась")
                              .arg(name, saved, refusal);
            const bool unreadable =
                source_ && refusal == QStringLiteral("список сетевых карт этого компьютера не удалось прочитать");
            out.failures << StaleOutcome::Failure{
                name,
                unreadable ? QStringLiteral("список сетевых карт этого компьютера не удалось прочитать")
                           : QStringLiteral("этой сетевой карты сейчас нет на компьютере"),
                !unreadable};
            continue;
        }
        if (ask && !dialogs_.Question(QStringLiteral("Восстановление настроек"), RestoreQuestion(record), false)) {
            ++out.declined;
            out.report << QStringLiteral("%1: настройки, сохранённые %2, не восстановлены (отказ)").arg(name, saved);
            continue;
        }
        if (RestoreFromRecord(record)) {
            ++out.restored;
            out.report << QStringLiteral("%1: восстановлены настройки, сохранённые %2 процессом %3 (%4)")
                              .arg(name, saved)
                              .arg(record.pid)
                              .arg(record.backend);
        } else {
            ++out.failed;
            const QString failure = configurator_.LastFailure();
            out.report << QStringLiteral(
                              "%1: настройки, сохранённые %2, восстановить не удалось%3; запись о них осталась")
                              .arg(name, saved,
                                   failure.isEmpty() ? QString() : QStringLiteral(" (") + failure + QLatin1Char(')'));
            out.failures << StaleOutcome::Failure{
                name,
                failure.isEmpty() ? QStringLiteral("система не приняла настройки")
                                  : QStringLiteral("система не приняла настройки: ") + failure,
                false};
        }
    }
    return out;
}

AdapterSetup::StaleOutcome AdapterSetup::RestoreKept(const QString& adapterName, bool ask)
{
    StaleOutcome out;
    if (!store_)
        return out;
    QStringList unusable;
    const QList<RestoreRecord> records = store_->ListKept(&unusable);
    for (const QString& line : unusable) {
        ++out.unusable;
        out.report << line;
        out.setAside << line;
    }
    for (const RestoreRecord& record : records) {
        const QString& name = record.saved.AdapterName;
        if (!adapterName.isEmpty() && name != adapterName)
            continue;
        const QString saved = record.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        bool present = true;
        const QString refusal = AdapterRefusal(record, present);
        if (!refusal.isEmpty()) {
            ++out.failed;
            out.report << QStringLiteral(
                              "%1: настройки, оставленные с %2, не восстановлены (%3); запись о них осталась")
                              .arg(name, saved, refusal);
            continue;
        }
        if (ask && !dialogs_.Question(KeptSettings::Caption(), KeptSettings::Question(record.saved), false)) {
            ++out.declined;
            out.report << QStringLiteral("%1: настройки, оставленные с %2, не восстановлены (отказ)").arg(name, saved);
            continue;
        }
        if (RestoreFromRecord(record, true)) {
            ++out.restored;
            out.report << QStringLiteral("%1: восстановлены настройки, оставленные с %2 (%3)")
                              .arg(name, saved, record.backend);
        } else {
            ++out.failed;
            const QString failure = configurator_.LastFailure();
            out.report << QStringLiteral(
                              "%1: настройки, оставленные с %2, восстановить не удалось%3; запись о них осталась")
                              .arg(name, saved,
                                   failure.isEmpty() ? QString() : QStringLiteral(" (") + failure + QLatin1Char(')'));
        }
    }
    return out;
}

bool AdapterSetup::SubnetClear(Session& session, const SIfcInfo& chosen)
{
    subnetTaken_ = false;
    if (!source_)
        return true;
    // Each kept adapter is offered once; what is still in the subnet after that refuses the move.
    QStringList offered;
    for (;;) {
        QList<DiscoveredAdapter> adapters;
        if (!source_->Discover(adapters)) {
            WriteLog(QStringLiteral("SetAdapterInfo: the other adapters cannot be read, the subnet is not checked"));
            return true;
        }
        const QList<RestoreRecord> kept = KeptRecords();
        QStringList keptNames;
        for (const RestoreRecord& r : kept)
            keptNames << r.saved.AdapterName;
        const QList<SubnetConflict> conflicts =
            SubnetConflict::Find(chosen.AdapterName, session.my_ip_addr, session.my_mask, adapters, keptNames);
        if (conflicts.isEmpty())
            return true;
        const RestoreRecord* offer = nullptr;
        const SubnetConflict* conflict = nullptr;
        for (const SubnetConflict& c : conflicts)
            if (!offer && c.kept && !offered.contains(c.adapterName))
                for (const RestoreRecord& r : kept)
                    if (r.saved.AdapterName == c.adapterName) {
                        offer = &r;
                        conflict = &c;
                    }
        bool putBack = false;
        if (offer) {
            offered << offer->saved.AdapterName;
            WriteLog(QStringLiteral("SetAdapterInfo: %1 holds %2 in the terminal's subnet, its kept settings offered")
                         .arg(conflict->adapterName, conflict->address));
            if (dialogs_.Question(SubnetConflict::Caption(),
                                  SubnetConflict::KeptQuestion(*conflict, KeptSettings::Describe(offer->saved)), false))
                putBack = RestoreFromRecord(*offer, true);
            view_.ShowNext(false);
            view_.ShowBack(false);
            view_.SetTitle(ChangeTitle());
            view_.SetMainRes(Waiting());
            view_.SetDnsRes(Waiting());
        }
        if (putBack && !stop_)
            continue;
        const QString refusal = SubnetConflict::Refusal(conflicts, chosen.AdapterName, session.my_ip_addr,
                                                        session.my_mask);
        WriteLog(QStringLiteral("SetAdapterInfo: ") + refusal);
        subnetTaken_ = true;
        view_.SetMainRes(ChangeFailed());
        view_.SetDnsRes(ChangeFailed());
        view_.SetReason(refusal);
        if (!stop_)
            dialogs_.ErrorBox(SubnetConflict::Caption(), refusal);
        view_.ShowBack(true);
        return false;
    }
}

// Gives the user only the way back: the callers have hidden Next before their commands run, and it
// stays hidden. The result fields keep the text they had.
void AdapterSetup::LaunchError()
{
    dialogs_.ErrorBox(QStringLiteral("Ошибка запуска"),
                      QStringLiteral("Ошибка запуска внешнего приложения\nВернитесь на предыдущую страницу и "
                                     "повторите попытку"));
    view_.ShowBack(true);
}

// True when the counter ends with the terminal answering. `error` is true only when an echo could
// not be made at all, which SetAdapterInfo words differently from a terminal that stays silent.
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
        // The counter decides when enough replies or misses have come; the loop itself has no
        // limit of its own.
        more = echo == EchoClient::Echo::Reply ? counter.OnReply() : counter.OnMiss();
    }
    if (stop_)
        return false;
    // The pause follows a silent terminal too. A stop that arrives during it does not change the
    // result here, so the caller must check stop_ again.
    clock_.SleepMs(session.PingSettleMs);
    return counter.Answered();
}

bool AdapterSetup::SetAdapterInfo(Session& session)
{
    WriteLog(QStringLiteral("TFPage4::SetAdapterInfo: старт"));
    if (StartPageLogic::IsLoopback(session.DevAddr) || StartPageLogic::IsLoopback(session.my_ip_addr)) {
        // A terminal on this PC's loopback (a simulator) is reached without any adapter; an adapter moved
        // into 127.0.0.0/8 would only lose its network and could take another simulator's address.
        WriteLog(QStringLiteral("SetAdapterInfo: адрес терминала на этом компьютере, настройка не нужна ") +
                 session.DevAddr);
        view_.SetMainRes(LoopbackText());
        view_.SetDnsRes(QStringLiteral("Не требуются"));
        view_.ShowNext(true);
        view_.ShowBack(true);
        return true;
    }
    if (!session.AdapterList) {
        dialogs_.ErrorBox(QStringLiteral("Программная ошибка"), QStringLiteral("Отсутствует список сетевых карт"));
        return false;
    }
    const auto chosen = AdapterListLogic::LastSelected(session.AdapterList.get());
    if (!chosen)
        return false;
    echoFailed_ = false;
    view_.SetMainRes(Waiting());
    view_.SetDnsRes(Waiting());
    view_.SetReason(QString());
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
    subnetTaken_ = false;

    const std::optional<TerminalFamily> kind = FamilyOf(session.DevType);
    const QString family = kind ? FamilyName(*kind) : QString();
    bool answered = false;
    bool mainFailed = false;
    bool dnsFailed = false;
    QStringList reasons; // shown beneath the results, not only in Log.txt
    auto failure = [this](const QString& what) {
        const QString said = configurator_.LastFailure();
        return said.isEmpty() ? what : what + QStringLiteral(": ") + said.left(300);
    };
    if (kind) {
        WriteLog(QStringLiteral("SetAdapterInfo: попытка настройки под %1 ").arg(family) + session.DevAddr);
        const AdapterChangePlan plan = AdapterChangePlan::For(adapter, session);
        const QString missing = plan.setAddress || plan.setDns ? configurator_.MissingPermission(adapter) : QString();
        permissionMissing_ = !missing.isEmpty();
        if (permissionMissing_) {
            WriteLog(QStringLiteral("SetAdapterInfo: нет прав на изменение ") + adapter.AdapterName);
            view_.SetMainRes(ChangeFailed());
            view_.SetDnsRes(ChangeFailed());
            dialogs_.ErrorBox(QStringLiteral("Недостаточно прав"), missing);
            view_.ShowBack(true);
            return false;
        }
        // Before any move into the subnet: another adapter there would take the terminal's requests.
        if (!SubnetClear(session, adapter))
            return false;
        // A restore that failed for an earlier terminal left the wizard's settings: with nothing to change
        // now, the end of this terminal must still put the first settings back.
        if (!plan.setAddress && !plan.setDns && current_ && current_->saved.AdapterName == adapter.AdapterName)
            MarkChanged(session, adapter);
        // Nothing of this run changed the adapter yet: a change the backend refuses whole leaves nothing to
        // restore, and its record goes again.
        const bool fresh = !session.AdapterChanged && !current_;
        if ((plan.setAddress || plan.setDns) && !stop_)
            RecordBeforeChange(adapter);
        // A backend that applies the settings as a whole takes both in one change: two would restart the
        // link twice.
        const bool together = plan.setAddress && plan.setDns && configurator_.ChangesAsAWhole(adapter);
        if (plan.setAddress && !stop_) {
            // Marked before the command runs: a close that arrives while it runs must restore.
            MarkChanged(session, adapter);
            if (together)
                WriteLog(QStringLiteral("ONT dns cmd = ") + configurator_.DnsCommandText(adapter, session.my_dns));
            const auto r =
                together ? configurator_.SetAddressAndDns(adapter, session.my_ip_addr, session.my_mask, session.DevAddr,
                                                          session.my_dns)
                         : configurator_.SetAddress(adapter, session.my_ip_addr, session.my_mask, session.DevAddr);
            if (r == AdapterConfigurator::Result::NotStarted) {
                LaunchError();
                return false;
            }
            if (r != AdapterConfigurator::Result::Ok) {
                view_.SetMainRes(ChangeFailed());
                reasons << failure(QStringLiteral("Адрес сетевой карты не изменён"));
                mainFailed = true;
                if (together) {
                    view_.SetDnsRes(ChangeFailed());
                    dnsFailed = true;
                    if (fresh && configurator_.LastChangeLeftNothing())
                        ForgetUnmadeChange(session, adapter);
                }
            }
        }
        WriteLog(QStringLiteral("ONT cur dns = ") + adapter.Dns);
        WriteLog(QStringLiteral("ONT kma host = ") + session.DevAddr);
        if (plan.setDns && !together && !stop_) {
            WriteLog(QStringLiteral("ONT dns cmd = ") + configurator_.DnsCommandText(adapter, session.my_dns));
            MarkChanged(session, adapter);
            const auto r = configurator_.SetDns(adapter, session.my_dns);
            if (r == AdapterConfigurator::Result::NotStarted) {
                LaunchError();
                return false;
            }
            if (r != AdapterConfigurator::Result::Ok) {
                view_.SetDnsRes(ChangeFailed());
                reasons << failure(QStringLiteral("DNS-сервер не изменён"));
                dnsFailed = true;
            }
        }
        if (stop_)
            return false;
        bool error = false;
        answered = Reachable(session, error);
        echoFailed_ = error;
        if (stop_)
            return false;
        if (answered) {
            if (*kind == TerminalFamily::Kma) {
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
            view_.SetReason(reasons.join(u'\n'));
            view_.ShowNext(true);
            view_.ShowBack(true);
            return true;
        }
        WriteLog(QStringLiteral("Устройство %1 ").arg(family) + session.DevAddr + QStringLiteral(" недоступно"));
        WriteLog(Texts::CheckConnection);
        if (error)
            WriteLog(QStringLiteral("Ping к %1 на ").arg(family) + session.DevAddr + QStringLiteral(" не установлен"));
        const QString why = echo_.LastError();
        reasons << (error ? QStringLiteral("Не удалось проверить связь с терминалом %1 (ping)").arg(session.DevAddr) +
                                (why.isEmpty() ? QString() : QStringLiteral(": ") + why)
                          : QStringLiteral("Терминал %1 не отвечает").arg(session.DevAddr));
    }
    view_.SetReason(reasons.join(u'\n'));
    if (!mainFailed)
        view_.SetMainRes(QStringLiteral("Ошибка"));
    if (!dnsFailed)
        view_.SetDnsRes(QStringLiteral("Ошибка"));
    view_.ShowNext(false);
    view_.ShowBack(true);
    return false;
}

void AdapterSetup::ForgetUnmadeChange(Session& session, const SIfcInfo& adapter)
{
    WriteLog(QStringLiteral("change of %1 refused, nothing to restore").arg(adapter.AdapterName));
    if (store_ && recorded_.removeAll(adapter.AdapterName) > 0)
        store_->Remove(adapter.AdapterName);
    current_.reset();
    session.SavedAdapter.reset();
    session.AdapterChanged = false;
}

// Saves a copy, so later edits of the listed record cannot reach the settings to restore.
void AdapterSetup::MarkChanged(Session& session, const SIfcInfo& adapter)
{
    // Only the first change saves: later runs see the wizard's own settings on the adapter. That holds
    // across terminals too: after a restore that failed, the next terminal's change must put back the
    // settings from before the first change, not the wizard's that the failure left.
    if (!session.SavedAdapter)
        session.SavedAdapter = std::make_shared<SIfcInfo>(
            current_ && current_->saved.AdapterName == adapter.AdapterName ? current_->saved : adapter);
    session.AdapterChanged = true;
}

// With nothing saved there is nothing to undo, which counts as success. The session's SavedAdapter
// and AdapterChanged are left as they are, whatever the result.
bool AdapterSetup::RestoreAdapterInfo(Session& session)
{
    view_.ShowNext(false);
    view_.ShowBack(false);
    if (!session.SavedAdapter)
        return true;
    return RestoreAdapter(session.SavedAdapter);
}

// Restores the address first, then DNS, and shows a result for each. A failed address step does
// not skip DNS, but a command that could not be started ends the restore at once.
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
    // Both steps must succeed: with the address back but DNS failed, the result is false and the
    // record stays.
    const bool ok = address == AdapterConfigurator::Result::Ok && dns == AdapterConfigurator::Result::Ok;
    // Done: nothing is left for a later run to restore. A failed restore keeps the record for it.
    if (ok && store_ && recorded_.removeAll(saved->AdapterName) > 0)
        store_->Remove(saved->AdapterName);
    // Cleared only on success. After a failure the snapshot must stay, or the next change would
    // take the wizard's settings for the original ones.
    if (ok && current_ && current_->saved.AdapterName == saved->AdapterName)
        current_.reset();
    return ok;
}
