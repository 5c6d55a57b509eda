#include "RecordingDialogs.h"
#include "core/app/Startup.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Switches the global flags off when the scope ends, even if the test returns early, so that later
// tests do not start with logging or dumps on.
struct DiagReset
{
    ~DiagReset()
    {
        Diag().LogEnabled = false;
        Diag().DumpPages = false;
    }
};

StartupOptions Options(const QTemporaryDir& data)
{
    StartupOptions o;
    // An empty environment, not the system's: variables set on the machine that runs the tests
    // must not reach the session.
    o.environment = QProcessEnvironment();
    o.dataFolder = data.path();
    o.defaultFirmwareDir = QStringLiteral("/opt/km/firmware");
    return o;
}

} // namespace

TEST(Startup, FirmwareFolderComesFromTheOptionThenTheEnvironmentThenBesideTheProgram)
{
    struct Row
    {
        const char* name;
        QString option;
        QString environment;
        QString expected;
    };
    const Row rows[] = {
        {"default", QString(), QString(), QStringLiteral("/opt/km/firmware")},
        {"environment", QString(), QStringLiteral("/srv/fw"), QStringLiteral("/srv/fw")},
        {"option wins", QStringLiteral("/tmp/fw"), QStringLiteral("/srv/fw"), QStringLiteral("/tmp/fw")},
    };
    QTemporaryDir data;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StartupOptions o = Options(data);
        o.firmwareDir = row.option;
        // An empty column leaves the variable unset instead of setting it to an empty text.
        if (!row.environment.isEmpty())
            o.environment.insert(QStringLiteral("KM_FIRMWARE_DIR"), row.environment);
        EXPECT_EQ(Startup::CreateSession(o)->FirmwareDir, row.expected);
    }
}

TEST(Startup, SwitchesSettingsAndWorkingFolderOfBothFrontEnds)
{
    DiagReset reset;
    QTemporaryDir data;

    // The wizard: switches on its command line, the account flags from the environment.
    StartupOptions wizard = Options(data);
    // The first entry stands where a program name would; the switch is in capitals, as its case
    // does not matter.
    wizard.arguments = QStringList{QStringLiteral("AutoUpdateKmaKmb"), QStringLiteral("-LOGL1")};
    wizard.environment.insert(QStringLiteral("KM_USE_ADMIN_ACCOUNT"), QStringLiteral("1"));
    wizard.environment.insert(QStringLiteral("KM_WEB_ADMIN_PASSWORD"), QStringLiteral("secret"));
    const auto w = Startup::CreateSession(wizard);
    EXPECT_TRUE(Diag().LogEnabled);
    EXPECT_FALSE(Diag().DumpPages);
    EXPECT_TRUE(w->UseAdminAccount);
    // Nothing above asks for the user account: it is on by default, and noUserAccount below turns
    // it off.
    EXPECT_TRUE(w->UseUserAccount);
    EXPECT_EQ(w->settings.webAdminPassword, QStringLiteral("secret"));
    EXPECT_EQ(w->WorkDir, QDir(data.path()).filePath(QStringLiteral("AutoUpdateKmaKmb")));
    EXPECT_TRUE(QDir(w->WorkDir).exists());

    // kmctl: its options, parsed by itself; a later run sets the switches afresh.
    StartupOptions cli = Options(data);
    cli.dump = true;
    cli.noUserAccount = true;
    const auto c = Startup::CreateSession(cli);
    EXPECT_FALSE(Diag().LogEnabled);
    EXPECT_TRUE(Diag().DumpPages);
    // Here the environment has no KM_USE_ADMIN_ACCOUNT, so the admin account stays off.
    EXPECT_FALSE(c->UseAdminAccount);
    EXPECT_FALSE(c->UseUserAccount);
}

TEST(Startup, BrokenCatalogueIsToldInRussianAndKeepsWhatWasRead)
{
    QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(QStringLiteral("VersionIni")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file name, the first version number, and then a word where the second number belongs.
    file.write("kma.tgz\r\n7\r\nseven\r\n");
    file.close();
    Session session;
    session.FirmwareDir = folder.path();
    RecordingDialogs dialogs;
    Startup::ReadCatalogue(session, dialogs);
    EXPECT_EQ(dialogs.boxes,
              QStringList{QStringLiteral("AutoUpdateKmaKmb: Каталог прошивок: \"seven\" — не целое число")});
    EXPECT_EQ(dialogs.icons.value(0), DialogSink::Icon::Error);
    EXPECT_EQ(session.Catalogue.KmaRgEntry.FileName, QStringLiteral("kma.tgz"));
    // The 7 was stored before "seven" failed; the two numbers not reached stay 0, hence 7.0.0.
    EXPECT_EQ(session.Catalogue.KmaRgEntry.VersionText(), QStringLiteral("7.0.0"));

    // Without a file in the folder the shipped catalogue is read, silently.
    Session plain;
    plain.FirmwareDir = QDir(folder.path()).filePath(QStringLiteral("missing"));
    RecordingDialogs quiet;
    Startup::ReadCatalogue(plain, quiet);
    EXPECT_TRUE(quiet.boxes.isEmpty());
    EXPECT_EQ(plain.Catalogue.KmaRgEntry.VersionText(), QStringLiteral("6.1.1"));
}
