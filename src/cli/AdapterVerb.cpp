#include "cli/AdapterVerb.h"

#include "cli/ConsoleSetupView.h"
#include "core/Dialogs.h"
#include "platform/NetPlatform.h"
#include "core/ProgramError.h"
#include "platform/RealClock.h"
#include "platform/TerminationSignals.h"
#include "core/diag/PrintableText.h"
#include "core/netsetup/AdapterListLogic.h"
#include "core/netsetup/KeptSettings.h"
#include "core/netsetup/AdapterSetup.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"

namespace {

class ConsoleGuardHost : public GuardHost
{
public:
    ConsoleGuardHost(AdapterSetup& setup, Session& session, CliContext& context)
        : setup_(setup)
        , session_(session)
        , context_(context)
    {
    }
    void DisconnectWebClient() override {}
    void RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved) override
    {
        const bool restored = saved ? setup_.RestoreAdapter(saved) : setup_.RestoreAdapterInfo(session_);
        context_.adapterOutcome = restored ? QStringLiteral("restored") : QStringLiteral("not restored");
    }
    void KeepAdapterChange(const std::shared_ptr<SIfcInfo>& saved) override
    {
        if (saved)
            recorded = setup_.KeepChange(*saved);
        kept = saved;
        context_.adapterOutcome = QStringLiteral("kept");
    }
    // The settings the kept change replaced, and whether the kept record holds them.
    std::shared_ptr<SIfcInfo> kept;
    bool recorded = false;
    // The verb sees EndRequested and unwinds; the status is given when it has.
    void EndProgram(int) override {}

private:
    AdapterSetup& setup_;
    Session& session_;
    CliContext& context_;
};

} // namespace

AdapterSetup::StaleOutcome AdapterVerb::RestoreStaleAdapters(AdapterSetup& setup, QTextStream& out,
                                                             const QString& adapterName)
{
    const auto outcome = setup.RestoreStale(adapterName, false);
    for (const QString& line : outcome.report)
        out << "kmctl: " << PrintableText::Lines(line) << Qt::endl;
    return outcome;
}

namespace {

// What became of the adapter at the end of the verb, for a person: kept with the way back, or restored.
void TellAdapterOutcome(CliContext& c, const SIfcInfo& chosen, const ConsoleGuardHost& host)
{
    if (c.adapterOutcome == QLatin1String("kept")) {
        c.err << "kmctl: настройки записаны в терминал; сетевая карта " << Verb::TerminalText(chosen.AdapterName)
              << " сохраняет настройки для терминала" << Qt::endl;
        if (host.kept)
            c.err << "kmctl: "
                  << Verb::TerminalText(host.recorded ? KeptSettings::Console(*host.kept)
                                                : KeptSettings::ConsoleNotSaved(*host.kept))
                  << Qt::endl;
    }
    else if (c.adapterOutcome == QLatin1String("restored"))
        c.err << "kmctl: сетевой карте " << Verb::TerminalText(chosen.AdapterName) << " возвращены прежние настройки"
              << Qt::endl;
    else if (c.adapterOutcome == QLatin1String("not restored"))
        c.err << "kmctl: сетевой карте " << Verb::TerminalText(chosen.AdapterName)
              << " не удалось вернуть прежние настройки; повторите командой kmctl restore" << Qt::endl;
}

} // namespace

int AdapterVerb::Execute(CliContext& c)
{
    // What needs no terminal is refused before the adapter moves.
    const int refused = Prepare(c);
    if (refused >= 0)
        return refused;
    if (c.adapterName.isEmpty())
        return Run(c);
    Session& session = c.session;
    if (session.DevType.isEmpty())
        return Fail(c, ExitStatus::Refused, QStringLiteral("для --adapter нужен --type"));
    const auto configurator = NetPlatform::CreateConfigurator();
    const auto echo = NetPlatform::CreateEchoClient();
    const auto store = NetPlatform::CreateRestoreStore();
    const auto source = NetPlatform::CreateAdapterSource();
    ConsoleSetupView view(c.err);
    AdapterSetup setup(*configurator, *echo, ProgramClock(), c.dialogs, view);
    setup.SetRestoreStore(store.get());
    setup.SetAdapterSource(source.get());
    // An earlier run that was killed in the middle of its change left its record: its settings come
    // back first, or they would be taken for the ones to restore after this run.
    RestoreStaleAdapters(setup, c.err, QString());

    QList<DiscoveredAdapter> found;
    if (!NetPlatform::CreateAdapterSource()->Discover(found))
        return Fail(c, ExitStatus::Failed, QStringLiteral("не удалось прочитать список сетевых карт этого компьютера"));
    AdapterListLogic::Append(session.AdapterList, found);
    std::shared_ptr<SIfcInfo> chosen;
    if (session.AdapterList)
        for (const auto& a : *session.AdapterList)
            if (!chosen && (a->AdapterName == c.adapterName || a->Caption == c.adapterName ||
                            a->FriendlyName == c.adapterName))
                chosen = a;
    if (!chosen) {
        session.AdapterList.reset();
        return Fail(c, ExitStatus::Refused,
                    QStringLiteral("проводной сетевой карты %1 нет (список: kmctl adapters)").arg(c.adapterName));
    }
    chosen->Selected = true;
    ConsoleGuardHost host(setup, session, c);
    SessionGuard guard(session, host);
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::Requested, [&guard](int number) { guard.RequestEnd(number); });

    // Whatever way the run leaves this function (an exception included), the close sequence runs; it
    // does nothing the second time.
    struct Scope
    {
        CliContext& c;
        SessionGuard& guard;
        ~Scope()
        {
            guard.Close();
            c.guard = nullptr;
        }
    } scope{c, guard};
    c.guard = &guard;
    const auto ended = [this, &c, &guard] {
        c.out.flush();
        return Fail(c, ExitStatus::Interrupted, QStringLiteral("прервано сигналом %1").arg(guard.EndSignal()));
    };

    const bool reachable =
        guard.RunChange([&] { return setup.SetAdapterInfo(session); }, [&setup] { setup.RequestStop(); });
    if (guard.EndRequested())
        return ended();
    if (!reachable && (setup.PermissionMissing() || setup.SubnetTaken())) {
        // The box said why and what to do; nothing was sent or changed.
        guard.Close();
        return Fail(c, ExitStatus::Refused,
                    QStringLiteral("менять настройки %1 нельзя; ничего не изменено").arg(chosen->AdapterName));
    }
    if (!reachable) {
        guard.Close();
        // A pinger that could not run says nothing about the terminal: the line above says why.
        return Fail(c, ExitStatus::Failed,
                    setup.EchoFailed()
                        ? QStringLiteral("терминал %1 через %2 проверить не удалось: ping невозможен")
                              .arg(session.DevAddr, chosen->AdapterName)
                        : QStringLiteral("терминал %1 не отвечает через %2").arg(session.DevAddr, chosen->AdapterName));
    }
    int status = 0;
    try {
        status = Run(c);
    } catch (const OperationCancelled&) {
        // Told to end by a signal: the guard has restored already.
    }
    if (guard.EndRequested())
        return ended();
    guard.Close();
    TellAdapterOutcome(c, *chosen, host);
    return status;
}
