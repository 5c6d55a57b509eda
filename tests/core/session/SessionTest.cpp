#include "core/app/WindowsVersion.h"
#include "core/session/CloseSequence.h"
#include "core/session/ResetAdvice.h"
#include "core/session/Session.h"
#include "core/session/Settings.h"
#include "core/session/TerminalType.h"

#include <gtest/gtest.h>

namespace {

// Takes the place of the window side of closing. A call changes nothing but its counter, which
// lets a test tell one restore from two.
class CountingHost : public CloseHost
{
public:
    int disconnects = 0;
    int restores = 0;
    void DisconnectWebClient() override { ++disconnects; }
    void RestoreAdapter() override { ++restores; }
};

} // namespace

TEST(CloseSequence, RestoresOnceAndReleasesEverything)
{
    Session s;
    // The session gets a list and a device first; on an empty session the checks for their absence
    // could pass without anything being released.
    s.AdapterList = std::make_unique<AdapterListType>();
    s.EnsureDevice().Name = QStringLiteral("KMA-RG-7702");
    s.AdapterChanged = true;
    CountingHost host;
    RunCloseSequence(s, host);
    EXPECT_EQ(host.restores, 1);
    EXPECT_TRUE(s.Closing);
    EXPECT_FALSE(s.AdapterChanged);
    EXPECT_FALSE(s.AdapterList);
    EXPECT_FALSE(s.Device);
    RunCloseSequence(s, host);  // the destroy event runs the steps again
    EXPECT_EQ(host.restores, 1);
}

TEST(CloseSequence, RestoreDependsOnChangeAndSavedConfiguration)
{
    struct Row
    {
        bool list, changed, saved;
        int restores;
    };
    // A restore is due when the adapter was changed and the configuration was not saved. Rows one
    // and two differ just in saved, and the count drops from 1 to 0.
    const Row rows[] = {
        {true, true, false, 1}, {true, true, true, 0}, {true, false, false, 0},
        {false, true, false, 1}, // the list released by Back: the saved settings still come back
        {false, true, true, 0},
    };
    for (const Row& row : rows) {
        Session s;
        if (row.list)
            s.AdapterList = std::make_unique<AdapterListType>();
        s.AdapterChanged = row.changed;
        s.ConfigSaved = row.saved;
        CountingHost host;
        RunCloseSequence(s, host);
        EXPECT_EQ(host.restores, row.restores) << row.list << row.changed << row.saved;
        // The disconnect does not depend on the flags: one call is expected even in rows that
        // restore nothing.
        EXPECT_EQ(host.disconnects, 1);
    }
}

TEST(WindowsVersion, OnlyXpVistaAndSevenPass)
{
    struct Row
    {
        // The first value in the braces says whether the version could be determined; when false,
        // the text is the second kind of refusal.
        WindowsVersion v;
        bool passes;
        // The beginning tells the two refusals apart, while their common ending is checked in the
        // loop.
        const char* textStart;
    };
    const Row rows[] = {
        {{true, 5, 1}, true, ""},
        {{true, 6, 0}, true, ""},
        {{true, 6, 1}, true, ""},
        {{true, 5, 0}, false, "Ваша версия Windows не поддерживается программой!"},
        {{true, 6, 2}, false, "Ваша версия Windows не поддерживается программой!"},
        {{true, 10, 0}, false, "Ваша версия Windows не поддерживается программой!"},
        {{false, 0, 0}, false, "Невозможно определить версию Windows!"},
    };
    for (const Row& row : rows) {
        const QString text = WindowsVersionWarning(row.v);
        // An empty text means the version passes. It is a fixed set and not a minimum: 6.1 gives
        // no text, but 6.2 and 10.0 get the warning.
        EXPECT_EQ(text.isEmpty(), row.passes) << row.v.major << "." << row.v.minor;
        if (!row.passes) {
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(row.textStart)));
            EXPECT_TRUE(text.endsWith(QStringLiteral("Нажмите \"Отмена\", чтобы выйти из программы, или \"OK\" для продолжения...")));
        }
    }
}

TEST(ResetAdvice, PictureAndPortPerType)
{
    struct Row
    {
        QString type;
        ResetAdvice::Picture picture;
        const char* button;
        const char* port;
    };
    // KMB-2 shares the F button with the KMA rows but has its own picture and port; KMB-RG:rev.C
    // differs in all three.
    const Row rows[] = {
        {"KMA-RG", ResetAdvice::Picture::KmaRevA, "кнопки F ", "порту P0."},
        {"KMA-RG:rev.B", ResetAdvice::Picture::KmaRevA, "кнопки F ", "порту P0."},
        {"KMB-RG", ResetAdvice::Picture::KmaRevA, "кнопки F ", "порту P0."},
        {"KMB-RG:rev.B", ResetAdvice::Picture::KmaRevA, "кнопки F ", "порту P0."},
        {"KMB-2", ResetAdvice::Picture::Kmb2, "кнопки F ", "порту Port 0."},
        {"KMB-RG:rev.C", ResetAdvice::Picture::KmbRevC, "кнопки RESET ", "порту LAN 1."},
    };
    for (const Row& row : rows) {
        const auto advice = ResetAdviceFor(row.type);
        ASSERT_TRUE(advice) << row.type.toStdString();
        EXPECT_EQ(advice->picture, row.picture);
        EXPECT_TRUE(advice->label1.contains(QString::fromUtf8(row.button)));
        EXPECT_TRUE(advice->label1.endsWith(QStringLiteral("Длительность перезагрузки — не более 90 секунд.")));
        EXPECT_EQ(advice->label2, QStringLiteral("Компьютер должен быть подключен к ") + QString::fromUtf8(row.port));
    }
    // Type names are compared with case, so the lower-case spelling finds no advice.
    EXPECT_FALSE(ResetAdviceFor(QStringLiteral("kma-rg")));
}

TEST(Settings, EnvironmentOverridesDefaults)
{
    const Settings defaults;
    EXPECT_EQ(defaults.webUserPassword, "pear");
    EXPECT_EQ(defaults.webAdminPassword, "gravy");
    EXPECT_EQ(defaults.telnetRootPassword, "zebrafountain");
    EXPECT_EQ(defaults.telnetAdminPassword, "lemonpie");
    EXPECT_FALSE(defaults.UseAdminAccount);
    EXPECT_TRUE(defaults.UseUserAccount);

    QProcessEnvironment env;
    env.insert(QStringLiteral("KM_WEB_USER_PASSWORD"), QStringLiteral("p&q"));
    env.insert(QStringLiteral("KM_USE_ADMIN_ACCOUNT"), QStringLiteral("1"));
    env.insert(QStringLiteral("KM_ADDRESS_KMB_RG_REV_C"), QStringLiteral("127.0.0.15"));
    env.insert(QStringLiteral("KM_ADDRESS_KMB_2"), QStringLiteral("10.1.2.3"));
    env.insert(QStringLiteral("KM_HTTP_PORT"), QStringLiteral("8080"));
    const Settings s = Settings::FromEnvironment(env);
    EXPECT_EQ(s.webUserPassword, "p&q");
    EXPECT_TRUE(s.UseAdminAccount);
    EXPECT_EQ(s.httpPort, 8080);
    EXPECT_EQ(s.DevAddr(DevTypes::KmbRgRevC), "127.0.0.15");
    // On loopback the next address may be another simulated terminal: the PC is 127.0.0.1.
    EXPECT_EQ(s.PcAddr(DevTypes::KmbRgRevC), "127.0.0.1");
    EXPECT_EQ(s.PcAddr(DevTypes::Kmb2), "10.1.2.4");
    EXPECT_EQ(s.DevAddr(DevTypes::KmbRg), "192.168.1.1");
    EXPECT_EQ(Settings::AddressVariable(DevTypes::KmaRgRevB), "KM_ADDRESS_KMA_RG_REV_B");
}
