#include "core/app/Startup.h"

#include "core/Dialogs.h"
#include "core/Texts.h"
#include "core/catalogue/FirmwareCatalogue.h"
#include "core/diag/Diag.h"
#include "core/diag/PrintableText.h"
#include "core/session/Session.h"
#include "core/update/PackageRecord.h"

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
    const QString programDir = QCoreApplication::applicationDirPath();
#if defined(KM_INSTALL_BINDIR) && defined(KM_INSTALL_FIRMWARE_DIR)
    // Installed programs live in the system's program folder, their firmware folder with the data.
    if (QDir(programDir) == QDir(QStringLiteral(KM_INSTALL_BINDIR)))
        return QStringLiteral(KM_INSTALL_FIRMWARE_DIR);
#endif
    return QDir(programDir).filePath(QStringLiteral("firmware"));
}

namespace {

// Started from the menu, an installed program has the home folder as its current folder: its log and
// dumps go to the user's state folder instead, beside the restore records. A program run from a build
// folder keeps them in the current folder.
void PlaceInstalledLog(const QProcessEnvironment& environment)
{
#if defined(KM_INSTALL_BINDIR)
    const QDir programDir(QCoreApplication::applicationDirPath());
    if (!Diag().folder.isEmpty() || programDir != QDir(QStringLiteral(KM_INSTALL_BINDIR)))
        return;
    QString folder = environment.value(QStringLiteral("KM_STATE_DIR"));
    if (folder.isEmpty()) {
        QString base = environment.value(QStringLiteral("XDG_STATE_HOME"));
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/state");
        folder = base + QStringLiteral("/autoupdatekmakmb");
    }
    if (QDir().mkpath(folder))
        Diag().folder = folder;
#else
    Q_UNUSED(environment);
#endif
}

} // namespace

std::unique_ptr<Session> CreateSession(const StartupOptions& options)
{
    Diag().LogEnabled = options.log;
    Diag().DumpPages = options.dump;
    ParseCommandLine(options.arguments);
    if (Diag().LogEnabled || Diag().DumpPages)
        PlaceInstalledLog(options.environment);

    Settings settings = Settings::FromEnvironment(options.environment);
    // The account flags are fixed before any type is picked, which chooses the web account by them.
    if (options.adminAccount)
        settings.UseAdminAccount = true;
    if (options.noUserAccount)
        settings.UseUserAccount = false;
    auto session = std::make_unique<Session>(settings);
    session->WorkDir = EstablishWorkDir(options.dataFolder);
    session->FirmwareDir = FirmwareDir(options);
    session->GiveSecretsToLog();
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
