#include "RestoreVerb.h"

#include "AdapterVerb.h"
#include "ConsoleSetupView.h"
#include "NetPlatform.h"
#include "ProvisionVerb.h"
#include "RealClock.h"
#include "netsetup/AdapterSetup.h"

QList<QCommandLineOption> RestoreVerb::Options() const
{
    return {{QStringLiteral("adapter"),
             QStringLiteral("Restore only this adapter (default: every adapter a killed run left changed)."),
             QStringLiteral("NAME")}};
}

int RestoreVerb::Execute(CliContext& c)
{
    const QString adapter = c.adapterName;
    const auto configurator = NetPlatform::CreateConfigurator();
    const auto echo = NetPlatform::CreateEchoClient();
    const auto store = NetPlatform::CreateRestoreStore();
    const auto source = NetPlatform::CreateAdapterSource();
    ConsoleSetupView view(c.err);
    AdapterSetup setup(*configurator, *echo, ProgramClock(), c.dialogs, view);
    setup.SetRestoreStore(store.get());
    setup.SetAdapterSource(source.get());
    ProvisionVerb::ReturnStaleNamespaces(*store, c.out);
    const auto outcome = AdapterVerb::RestoreStaleAdapters(setup, c.out, adapter);
    if (outcome.report.isEmpty())
        c.out << "kmctl: nothing to restore" << (adapter.isEmpty() ? QString() : QStringLiteral(" for ") + adapter)
              << Qt::endl;
    // A record that could not be used is a failure too: the adapter it meant may still be changed.
    return outcome.failed > 0 || outcome.unusable > 0 ? ExitStatus::Failed : ExitStatus::Done;
}
