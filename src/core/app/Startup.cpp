#include "app/Startup.h"

#include "Dialogs.h"
#include "Texts.h"
#include "catalogue/FirmwareCatalogue.h"
#include "diag/Diag.h"
#include "diag/PrintableText.h"
#include "session/Session.h"
#include "update/PackageRecord.h"

#include <QCoreApplication>
#include <QDir>

namespace Startup {

QString FirmwareDir(const StartupOptions& options)
{
    if (!options.firmwareDir.isEmpty())
        return options.firmwareDir;
    const QString fromEnvironment = options.environment.value(QStringLiteral("KM_FIRMWARE_DIR"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (!options.defaultFirmwareDir.isEmpty())
        return options.defaultFirmwareDir;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("firmware"));
}

std::unique_ptr<Session> CreateSession(const StartupOptions& options)
{
    Diag().LogEnabled = options.log;
    Diag().DumpPages = options.dump;
    ParseCommandLine(options.arguments);

    Settings settings = Settings::FromEnvironment(options.environment);
    // The account flags are fixed before any type is picked, which chooses the web account by them.
    if (options.adminAccount)
        settings.UseAdminAccount = true;
    if (options.noUserAccount)
        settings.UseUserAccount = false;
    auto session = std::make_unique<Session>(settings);
    session->WorkDir = EstablishWorkDir(options.dataFolder);
    session->FirmwareDir = FirmwareDir(options);
    return session;
}

void ReadCatalogue(Session& session, DialogSink& dialogs)
{
    try {
        ReadFirmwareCatalogue(session.FirmwareDir, session.Catalogue);
    } catch (const CatalogueError& e) {
        dialogs.ErrorBox(Texts::ProgramName, e.Message());
    }
}

QStringList SweepLeftovers(const Session& session)
{
    const QStringList removed = PackageRecord::Sweep(session.WorkDir);
    if (removed.isEmpty())
        return {};
    const QString text = QStringLiteral("Удалены файлы прерванного обновления: ") +
                         PrintableText::Escape(removed.join(QStringLiteral(", ")));
    WriteLog(text);
    return {text};
}

} // namespace Startup
