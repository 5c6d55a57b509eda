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
    ConsoleSetupView view(c.err);
    AdapterSetup setup(*configurator, *echo, ProgramClock(), c.dialogs, view);
    setup.SetRestoreStore(store.get());
    ProvisionVerb::ReturnStaleNamespaces(c.out);
    const auto outcome = AdapterVerb::RestoreStaleAdapters(setup, c.out, adapter);
    if (outcome.report.isEmpty())
        c.out << "kmctl: nothing to restore" << (adapter.isEmpty() ? QString() : QStringLiteral(" for ") + adapter)
              << Qt::endl;
    return outcome.failed > 0 ? 1 : 0;
}
