#include "cli/RestoreVerb.h"

#include "cli/AdapterVerb.h"
#include "cli/ConsoleSetupView.h"
#include "platform/NetPlatform.h"
#include "cli/ProvisionVerb.h"
#include "platform/RealClock.h"
#include "core/netsetup/AdapterSetup.h"
#include "core/netsetup/KeptSettings.h"

#include <QJsonArray>
#include <QJsonObject>

QList<QCommandLineOption> RestoreVerb::Options() const
{
    return {{QStringLiteral("adapter"),
             QStringLiteral("Восстановить только эту сетевую карту, включая оставленные настройки (по "
                            "умолчанию — каждую карту, оставленную изменённой прерванным запуском; оставленные "
                            "настройки только перечисляются)."),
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
    // With --json the one object is all standard output holds; the lines go to standard error.
    QTextStream& lines = c.json ? c.err : c.out;
    ProvisionVerb::ReturnStaleNamespaces(*store, lines);
    auto outcome = AdapterVerb::RestoreStaleAdapters(setup, lines, adapter);
    bool said = !outcome.report.isEmpty();
    if (!adapter.isEmpty()) {
        // Named, the adapter's kept settings (a configuration that was written left it changed) come back too.
        const auto kept = setup.RestoreKept(adapter, false);
        for (const QString& line : kept.report)
            lines << "kmctl: " << TerminalText(line) << Qt::endl;
        said = said || !kept.report.isEmpty();
        outcome.restored += kept.restored;
        outcome.failed += kept.failed;
        outcome.unusable += kept.unusable;
        outcome.report << kept.report;
    } else {
        // Kept settings are the user's to ask for, adapter by adapter.
        QStringList unusable;
        for (const RestoreRecord& r : setup.KeptRecords(&unusable)) {
            lines << "kmctl: " << TerminalText(KeptSettings::Console(r.saved)) << Qt::endl;
            said = true;
        }
        for (const QString& line : unusable)
            lines << "kmctl: " << TerminalText(line) << Qt::endl;
        said = said || !unusable.isEmpty();
        outcome.unusable += int(unusable.size());
    }
    if (!said)
        lines << "kmctl: "
              << TerminalText(adapter.isEmpty()
                                  ? QStringLiteral("восстанавливать нечего")
                                  : QStringLiteral("у сетевой карты %1 восстанавливать нечего").arg(adapter))
              << Qt::endl;
    if (c.json)
        PrintJson(c, QJsonObject{{QStringLiteral("Restored"), outcome.restored},
                                 {QStringLiteral("Failed"), outcome.failed},
                                 {QStringLiteral("Busy"), outcome.busy},
                                 {QStringLiteral("Unusable"), outcome.unusable},
                                 {QStringLiteral("Report"), QJsonArray::fromStringList(outcome.report)}});
    // A named adapter a running program still holds is not back: that program puts it back when it ends (the
    // wizard on its close or "Следующий терминал", after which the kept settings can be asked for here).
    if (!adapter.isEmpty() && outcome.busy > 0 && outcome.restored == 0)
        lines << "kmctl: "
              << TerminalText(QStringLiteral("сетевая карта %1 не восстановлена: её настройки ещё держит работающая "
                                             "программа; завершите её (или перейдите к следующему терминалу) и "
                                             "повторите kmctl restore --adapter %1")
                                  .arg(adapter))
              << Qt::endl;
    // A record that could not be used is a failure too: the adapter it meant may still be changed; and so is a
    // named adapter left alone because another program holds it.
    const bool namedBusy = !adapter.isEmpty() && outcome.busy > 0;
    return outcome.failed > 0 || outcome.unusable > 0 || namedBusy ? ExitStatus::Failed : ExitStatus::Done;
}
