#include "AdapterVerb.h"

#include "ConsoleSetupView.h"
#include "Dialogs.h"
#include "NetPlatform.h"
#include "ProgramError.h"
#include "RealClock.h"
#include "TerminationSignals.h"
#include "netsetup/AdapterSetup.h"
#include "netsetup/AdapterListLogic.h"
#include "session/Session.h"
#include "session/SessionGuard.h"

namespace {

class ConsoleGuardHost : public GuardHost
{
public:
    ConsoleGuardHost(AdapterSetup& setup, Session& session)
        : setup_(setup)
        , session_(session)
    {
    }
    void DisconnectWebClient() override {}
    void RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved) override
    {
        if (saved)
            setup_.RestoreAdapter(saved);
        else
            setup_.RestoreAdapterInfo(session_);
    }
    void KeepAdapterChange(const std::shared_ptr<SIfcInfo>& saved) override
    {
        if (saved)
            setup_.KeepChange(*saved);
    }
    // The verb sees EndRequested and unwinds; the status is given when it has.
    void EndProgram(int) override {}

private:
    AdapterSetup& setup_;
    Session& session_;
};

} // namespace

AdapterSetup::StaleOutcome AdapterVerb::RestoreStaleAdapters(AdapterSetup& setup, QTextStream& out,
                                                             const QString& adapterName)
{
    const auto outcome = setup.RestoreStale(adapterName, false);
    for (const QString& line : outcome.report)
        out << "kmctl: " << line << Qt::endl;
    return outcome;
}

int AdapterVerb::Execute(CliContext& c)
{
    if (c.adapterName.isEmpty())
        return Run(c);
    Session& session = c.session;
    if (session.DevType.isEmpty()) {
        c.err << "kmctl: --adapter needs --type" << Qt::endl;
        return 2;
    }
    const auto configurator = NetPlatform::CreateConfigurator();
    const auto echo = NetPlatform::CreateEchoClient();
    const auto store = NetPlatform::CreateRestoreStore();
    ConsoleSetupView view(c.err);
    AdapterSetup setup(*configurator, *echo, ProgramClock(), c.dialogs, view);
    setup.SetRestoreStore(store.get());
    // An earlier run that was killed in the middle of its change left its record: its settings come
    // back first, or they would be taken for the ones to restore after this run.
    RestoreStaleAdapters(setup, c.err, QString());

    QList<DiscoveredAdapter> found;
    if (!NetPlatform::CreateAdapterSource()->Discover(found)) {
        c.err << "kmctl: the adapters of this PC cannot be read" << Qt::endl;
        return 1;
    }
    AdapterListLogic::Append(session.AdapterList, found);
    std::shared_ptr<SIfcInfo> chosen;
    if (session.AdapterList)
        for (const auto& a : *session.AdapterList)
            if (!chosen && (a->AdapterName == c.adapterName || a->Caption == c.adapterName ||
                            a->FriendlyName == c.adapterName))
                chosen = a;
    if (!chosen) {
        c.err << "kmctl: no wired adapter named " << c.adapterName << " (see kmctl adapters)" << Qt::endl;
        session.AdapterList.reset();
        return 2;
    }
    chosen->Selected = true;
    ConsoleGuardHost host(setup, session);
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
    const auto ended = [&c, &guard] {
        c.out.flush();
        c.err << "kmctl: ended by signal " << guard.EndSignal() << Qt::endl;
        return 128 + guard.EndSignal();
    };

    const bool reachable =
        guard.RunChange([&] { return setup.SetAdapterInfo(session); }, [&setup] { setup.RequestStop(); });
    if (guard.EndRequested())
        return ended();
    if (!reachable && setup.PermissionMissing()) {
        // The box said why and what to do; nothing was sent or changed.
        guard.Close();
        return 2;
    }
    if (!reachable) {
        c.err << "kmctl: the terminal " << session.DevAddr << " does not answer on " << chosen->AdapterName << Qt::endl;
        guard.Close();
        return 1;
    }
    int status = 0;
    try {
        status = Run(c);
    } catch (const OperationCancelled&) {
        // Told to end by a signal: the guard has restored already.
    }
    if (guard.EndRequested())
        return ended();
    if (session.ConfigSaved)
        c.err << "kmctl: the configuration was written; " << chosen->AdapterName << " keeps its new settings"
              << Qt::endl;
    guard.Close();
    return status;
}
