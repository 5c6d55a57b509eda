/*
 * Runs a verb with a network adapter moved into place for it and settles the adapter's settings
 * afterwards. Run first puts back what earlier runs left, then finds the adapter, changes it
 * through AdapterSetup, executes the verb and runs the close sequence. The session is the state
 * these steps share, and the close sequence acts on it through GuardCloseHost. A signal leads to
 * the same close sequence before the process exits.
 */
#include "AdapterGuard.h"

#include "ConsoleSetupView.h"
#include "Dialogs.h"
#include "NetPlatform.h"
#include "RealClock.h"
#include "TerminationSignals.h"
#include "netsetup/AdapterListLogic.h"
#include "netsetup/AdapterSetup.h"
#include "session/CloseSequence.h"
#include "session/Session.h"

#include <cstdlib>

namespace {

// Gives the close sequence its two ways to settle the adapter: put the old settings back, or keep
// the change. It holds no web client, so there is nothing to disconnect.
class GuardCloseHost : public CloseHost
{
public:
    GuardCloseHost(AdapterSetup& setup, Session& session)
        : setup_(setup)
        , session_(session)
    {
    }
    void DisconnectWebClient() override {}
    void RestoreAdapter() override { setup_.RestoreAdapterInfo(session_); }
    void KeepAdapterChange() override
    {
        // With no saved adapter there is no change to keep, and the call does nothing.
        if (const auto chosen = session_.SavedAdapter)
            setup_.KeepChange(*chosen);
    }

private:
    AdapterSetup& setup_;
    Session& session_;
};

} // namespace

AdapterSetup::StaleOutcome AdapterGuard::RestoreStaleAdapters(AdapterSetup& setup, QTextStream& err,
                                                              const QString& adapterName)
{
    const auto outcome = setup.RestoreStale(adapterName, false);
    for (const QString& line : outcome.report)
        err << "kmctl: " << line << Qt::endl;
    return outcome;
}

bool AdapterGuard::Accepts(const QString& verbName)
{
    return verbName == QStringLiteral("identify") || verbName == QStringLiteral("configure") ||
           verbName == QStringLiteral("update");
}

// Returns 2 when the type or the named adapter is missing, 1 when the adapters cannot be read or
// the terminal does not answer, and otherwise the verb's own status.
int AdapterGuard::Run(CliContext& c, Verb& verb, const QString& adapterName)
{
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
    // The first adapter that matches by any of its three names wins; later matches are passed
    // over.
    if (session.AdapterList)
        for (const auto& a : *session.AdapterList)
            if (!chosen &&
                (a->AdapterName == adapterName || a->Caption == adapterName || a->FriendlyName == adapterName))
                chosen = a;
    if (!chosen) {
        c.err << "kmctl: no wired adapter named " << adapterName << " (see kmctl adapters)" << Qt::endl;
        session.AdapterList.reset();
        return 2;
    }
    chosen->Selected = true;
    GuardCloseHost host(setup, session);

    bool changing = false;
    bool endPending = false;
    int pendingSignal = 0;
    TerminationSignals signals;
    // std::exit does not destroy this function's locals, so closeAtExit would not run: the close
    // sequence has to be called here. SIGINT, number 2, gives status 130.
    const auto end = [&](int number) {
        RunCloseSequence(session, host);
        c.out.flush();
        c.err << "kmctl: ended by signal " << number << Qt::endl;
        std::exit(128 + number);
    };
    QObject::connect(&signals, &TerminationSignals::Requested, [&](int number) {
        if (session.Closing)
            return; // the restore is already running
        // A change in progress is not cut off halfway: the signal is noted, the setup is asked to
        // stop, and end() runs once SetAdapterInfo has returned.
        if (changing) {
            endPending = true;
            pendingSignal = number;
            setup.RequestStop();
            return;
        }
        end(number);
    });

    // Whatever way the run leaves this function (an exception included), the close sequence runs; it
    // does nothing the second time.
    struct CloseAtExit
    {
        Session& session;
        CloseHost& host;
        // The object is declared after setup, host and signals, so it is destroyed before them and
        // can still use them.
        ~CloseAtExit() { RunCloseSequence(session, host); }
    } closeAtExit{session, host};

    changing = true;
    const bool reachable = setup.SetAdapterInfo(session);
    changing = false;
    // A pending signal goes before the result of the change; end() does not return.
    if (endPending)
        end(pendingSignal);
    if (!reachable) {
        c.err << "kmctl: the terminal " << session.DevAddr << " does not answer on " << chosen->AdapterName << Qt::endl;
        RunCloseSequence(session, host);
        return 1;
    }
    const int status = verb.Execute(c);
    if (session.ConfigSaved)
        c.err << "kmctl: the configuration was written; " << chosen->AdapterName << " keeps its new settings"
              << Qt::endl;
    RunCloseSequence(session, host);
    return status;
}
