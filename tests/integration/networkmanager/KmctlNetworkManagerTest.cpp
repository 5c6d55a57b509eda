// kmctl on an adapter a real NetworkManager holds, as a desktop user (nobody) and as root: the change goes
// through the daemon on the running device only, the stored profile never changes, and the restore puts
// the link back exactly as the profile has it. A terminal simulator sits at the far end of the cable.
#include "FirmwareFolder.h"
#include "NmLab.h"
#include "ProcessRun.h"
#include "QtPrinters.h"
#include "SignalProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

namespace {

const char kChoices[] = "PppoeLogin=nm.user\nPppoePass=NmSecret\nTorrentPortMin=6881\nTorrentPortMax=6889\n";

enum class User { Nobody, Root };

const char* UserName(User u)
{
    return u == User::Nobody ? "nobody" : "root";
}

// What a lab's adapter looks like to a test: the link, what the daemon applied, and the stored profile.
struct Seen
{
    QString addresses, routes, dns, profile;
    QByteArray keyfile;
};

class KmctlNetworkManager : public ::testing::TestWithParam<User>
{
protected:
    // Starts the lab with these options; false (the test skipped or failed) when it cannot run.
    bool Begin(NmLab::Options options)
    {
        EnsureCoreApplication();
        if (const QString why = NmLab::Unavailable(); !why.isEmpty()) {
            skipWhy = why;
            return false;
        }
        if (GetParam() == User::Nobody && !NobodyReaches()) {
            skipWhy = QStringLiteral("a normal user cannot run " KM_BIN_DIR "/kmctl from here");
            return false;
        }
        lab = std::make_unique<NmLab>(options);
        QString why;
        if (!lab->Start(why)) {
            ADD_FAILURE() << why.toStdString();
            return false;
        }
        for (QTemporaryDir* d : {&dir, &state})
            ::chmod(QFile::encodeName(d->path()).constData(), 0777);
        QFile f(dir.filePath(QStringLiteral("choices.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(kChoices);
        f.close();
        ::chmod(QFile::encodeName(f.fileName()).constData(), 0644);
        return true;
    }
    void TearDown() override
    {
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            sim.waitForFinished(5000);
        }
    }
    static bool NobodyReaches()
    {
        const ProcessRun r =
            RunProcess(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                   QStringLiteral("--clear-groups"), QStringLiteral("test"),
                                                   QStringLiteral("-x"), QStringLiteral(KM_BIN_DIR "/kmctl")});
        return r.status == 0;
    }

    // A KMB-2 terminal at its factory address behind the cable.
    void StartTerminal(const QStringList& extra = {})
    {
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(QStringLiteral("ip"),
                  QStringList{QStringLiteral("netns"), QStringLiteral("exec"), lab->termNs, KmBin("kmsim"),
                              QStringLiteral("--type"), QStringLiteral("KMB-2"), QStringLiteral("--address"),
                              QStringLiteral("192.168.1.1"), QStringLiteral("--port"), QStringLiteral("80"),
                              QStringLiteral("--time-scale"), QStringLiteral("0.01"), QStringLiteral("--journal"),
                              Journal()} +
                      extra);
        ASSERT_TRUE(sim.waitForStarted(5000));
        QString banner;
        while (!banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
            banner += QString::fromUtf8(sim.readAll());
        ASSERT_TRUE(banner.contains(QStringLiteral("listening on 192.168.1.1:80"))) << banner.toStdString();
    }
    QString Journal() const { return dir.filePath(QStringLiteral("journal.jsonl")); }
    QByteArray JournalText() const
    {
        QFile f(Journal());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The argument list of `ip` that runs kmctl ARGS in the PC namespace as the test's user, a client of the
    // lab's daemon.
    QStringList KmctlCommand(const QStringList& arguments) const
    {
        QStringList command = {QStringLiteral("netns"), QStringLiteral("exec"), lab->pcNs};
        if (GetParam() == User::Nobody)
            command << QStringLiteral("setpriv") << QStringLiteral("--reuid=65534") << QStringLiteral("--regid=65534")
                    << QStringLiteral("--clear-groups");
        command << QStringLiteral("env") << QStringLiteral("--chdir=") + dir.path()
                << QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin")
                << QStringLiteral("KM_STATE_DIR=") + state.path() << QStringLiteral("HOME=") + dir.path()
                << QStringLiteral("XDG_DATA_HOME=") + dir.filePath("data") << QStringLiteral("LANG=C.UTF-8");
        command << lab->Environment() << KmBin("kmctl") << arguments;
        return command;
    }
    ProcessRun Kmctl(const QStringList& arguments, int ms = 90000) const
    {
        return RunProcess(QStringLiteral("ip"), KmctlCommand(arguments), QProcessEnvironment(), {}, ms);
    }
    QStringList Configure(const QStringList& extra) const
    {
        return QStringList{QStringLiteral("configure"),
                           QStringLiteral("--adapter"),
                           QString::fromLatin1(NmLab::PcIf),
                           QStringLiteral("--type"),
                           QStringLiteral("KMB-2"),
                           QStringLiteral("--choices"),
                           dir.filePath(QStringLiteral("choices.txt")),
                           QStringLiteral("--time-scale"),
                           QStringLiteral("0.01"),
                           QStringLiteral("--json")} +
               extra;
    }
    QStringList Identify() const
    {
        return {QStringLiteral("identify"), QStringLiteral("--adapter"), QString::fromLatin1(NmLab::PcIf),
                QStringLiteral("--type"),   QStringLiteral("KMB-2"),     QStringLiteral("--time-scale"),
                QStringLiteral("0.01"),     QStringLiteral("--json")};
    }

    Seen Look() const
    {
        return {lab->Addresses(), lab->Routes(),
                lab->Nmcli({QStringLiteral("-g"), QStringLiteral("IP4.DNS"), QStringLiteral("device"),
                            QStringLiteral("show"), QString::fromLatin1(NmLab::PcIf)})
                    .trimmed(),
                lab->StoredProfile(), lab->Keyfile()};
    }
    // The link, the applied settings and the stored profile are what they were before the run.
    void ExpectAsBefore(const Seen& before) const
    {
        // The link may take a moment after the daemon answers: "done" is said only when it has them, so
        // no wait is allowed here.
        const Seen now = Look();
        EXPECT_EQ(now.addresses, before.addresses);
        EXPECT_EQ(now.routes, before.routes);
        EXPECT_EQ(now.dns, before.dns);
        EXPECT_EQ(now.profile, before.profile) << "the stored profile changed";
        EXPECT_EQ(now.keyfile, before.keyfile) << "the keyfile changed";
    }
    QStringList Records() const { return QDir(state.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries); }

    std::unique_ptr<NmLab> lab;
    QTemporaryDir dir, state;
    QProcess sim;
    QString skipWhy;
};

#define KM_BEGIN(...)                                                                                                  \
    do {                                                                                                               \
        if (!Begin(__VA_ARGS__)) {                                                                                     \
            if (!skipWhy.isEmpty())                                                                                    \
                GTEST_SKIP() << "NetworkManager tests skipped: " << skipWhy.toStdString();                             \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

// A static profile with two addresses and two DNS servers: identify, a dry run and a real configuration
// move the adapter through the daemon; the first two put back every address, route and DNS server, and
// the stored profile and its keyfile never change.
TEST_P(KmctlNetworkManager, AStaticProfileComesBackWhole)
{
    KM_BEGIN({});
    const Seen before = Look();
    ASSERT_EQ(before.addresses, QStringLiteral("10.9.8.7/24 10.9.9.7/24"));
    ASSERT_EQ(before.dns, QStringLiteral("10.9.8.53 | 10.9.8.54"));
    StartTerminal();
    struct Case
    {
        const char* name;
        QStringList arguments;
    };
    for (const Case& c : {Case{"identify", Identify()}, Case{"dry run", Configure({QStringLiteral("--dry-run")})}}) {
        SCOPED_TRACE(c.name);
        const int reapplies = lab->Reapplies();
        const ProcessRun r = Kmctl(c.arguments);
        EXPECT_EQ(lab->Reapplies() - reapplies, 2) << "one change and one restore";
        EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("сетевой карте kmlan0 возвращены прежние настройки")))
            << r.err.toStdString();
        ExpectAsBefore(before);
        EXPECT_EQ(Records(), QStringList());
    }
    // A written configuration keeps the adapter where the terminal is, on the running device only.
    const ProcessRun r = Kmctl(Configure({}));
    EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value(QStringLiteral("Adapter")).toString(),
              QStringLiteral("kept"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("сетевая карта kmlan0 сохраняет настройки для терминала")))
        << r.err.toStdString();
    const Seen kept = Look();
    EXPECT_EQ(kept.addresses, QStringLiteral("192.168.1.2/24"));
    EXPECT_EQ(kept.profile, before.profile);
    EXPECT_EQ(kept.keyfile, before.keyfile);
    // The way back the daemon offers: the profile as stored.
    lab->Nmcli({QStringLiteral("device"), QStringLiteral("reapply"), QString::fromLatin1(NmLab::PcIf)});
    EXPECT_TRUE(NmLab::WaitFor([&] { return lab->Addresses() == before.addresses; }, 5000))
        << lab->Addresses().toStdString();
}

// A firmware update of a rev.B terminal through the daemon's adapter, with the TFTP transfer from the PC:
// done, and the link and profile as before.
TEST_P(KmctlNetworkManager, AnUpdateThroughTheDaemonsAdapter)
{
    NmLab::Options options;
    options.terminal = QStringLiteral("192.168.0.1/24");
    KM_BEGIN(options);
    const Seen before = Look();
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral("ip"),
              Netns::In(lab->termNs, KmBin("kmsim"),
                        {QStringLiteral("--type"), QStringLiteral("KMA-RG:rev.B"), QStringLiteral("--address"),
                         QStringLiteral("192.168.0.1"), QStringLiteral("--port"), QStringLiteral("80"),
                         QStringLiteral("--telnet-port"), QStringLiteral("23"), QStringLiteral("--time-scale"),
                         QStringLiteral("0.02")}));
    ASSERT_TRUE(sim.waitForStarted(5000));
    QString banner;
    while (!banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
        banner += QString::fromUtf8(sim.readAll());
    ASSERT_TRUE(banner.contains(QStringLiteral("listening on 192.168.0.1:80"))) << banner.toStdString();
    FirmwareFolder firmware;
    ::chmod(QFile::encodeName(firmware.dir.path()).constData(), 0755); // read by nobody too
    const ProcessRun r = Kmctl({QStringLiteral("update"), QStringLiteral("--adapter"), QString::fromLatin1(NmLab::PcIf),
                                QStringLiteral("--type"), QStringLiteral("KMA-RG:rev.B"),
                                QStringLiteral("--firmware-dir"), firmware.dir.path(), QStringLiteral("--time-scale"),
                                QStringLiteral("0.02"), QStringLiteral("--yes"), QStringLiteral("--json")},
                               120000);
    EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(report.value(QStringLiteral("Result")).toString(), QStringLiteral("updated")) << r.Out().toStdString();
    EXPECT_TRUE(report.value(QStringLiteral("FwAfter")).toString().startsWith(QStringLiteral("3.14.2")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Изменены (KMA-RG:rev.B)"))) << r.err.toStdString();
    ExpectAsBefore(before);
    EXPECT_EQ(Records(), QStringList());
}

// Killed in the middle of a write, the run leaves the running device changed and the profile as it was;
// kmctl restore puts the link back from the daemon's profile and the record goes: a static profile with
// all its addresses and servers, a DHCP one on its lease with its fixed DNS server.
TEST_P(KmctlNetworkManager, AKilledRunIsPutBackByRestore)
{
    for (const NmLab::Profile profile : {NmLab::Profile::Static, NmLab::Profile::Dhcp}) {
        SCOPED_TRACE(profile == NmLab::Profile::Static ? "static" : "dhcp");
        if (lab) {
            TearDown();
            lab.reset();
            QFile::remove(Journal());
        }
        KM_BEGIN({profile});
        const Seen before = Look();
        StartTerminal({QStringLiteral("--fault"), QStringLiteral("pppsettings/set/=stall")});
        QProcess k;
        k.start(QStringLiteral("ip"), KmctlCommand(Configure({})));
        ASSERT_TRUE(k.waitForStarted(5000));
        EXPECT_TRUE(NmLab::WaitFor([&] { return JournalText().contains("/pppsettings/set/"); }, 60000))
            << JournalText().constData() << k.readAllStandardError().constData();
        EXPECT_TRUE(SignalProcess(k, SIGKILL));
        ASSERT_TRUE(k.waitForFinished(10000));
        EXPECT_EQ(lab->Addresses(), QStringLiteral("192.168.1.2/24"));
        EXPECT_EQ(lab->Keyfile(), before.keyfile) << "a kill never leaves the stored profile changed";
        EXPECT_EQ(lab->StoredProfile(), before.profile);
        EXPECT_EQ(Records().size(), 1) << Records().join(u' ').toStdString();
        const ProcessRun r = Kmctl({QStringLiteral("restore"), QStringLiteral("--json")});
        EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(o.value(QStringLiteral("Restored")).toInt(), 1) << r.Out().toStdString();
        EXPECT_EQ(o.value(QStringLiteral("Failed")).toInt(), 0) << r.Out().toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("kmlan0: восстановлены настройки"))) << r.err.toStdString();
        ExpectAsBefore(before);
        EXPECT_EQ(Records(), QStringList());
    }
}

// The next run restores what a killed run left, before its own change.
TEST_P(KmctlNetworkManager, AKilledRunIsPutBackByTheNextRun)
{
    KM_BEGIN({});
    const Seen before = Look();
    StartTerminal({QStringLiteral("--fault"), QStringLiteral("pppsettings/set/=stall")});
    QProcess k;
    k.start(QStringLiteral("ip"), KmctlCommand(Configure({})));
    ASSERT_TRUE(k.waitForStarted(5000));
    EXPECT_TRUE(NmLab::WaitFor([&] { return JournalText().contains("/pppsettings/set/"); }, 60000));
    EXPECT_TRUE(SignalProcess(k, SIGKILL));
    ASSERT_TRUE(k.waitForFinished(10000));
    const ProcessRun r = Kmctl(Configure({QStringLiteral("--dry-run")}));
    EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("kmlan0: восстановлены настройки"))) << r.err.toStdString();
    ExpectAsBefore(before);
    EXPECT_EQ(Records(), QStringList());
}

// A profile on DHCP with a fixed DNS server: after the run the adapter is on its lease again, with no
// static address beside it and the fixed server kept.
TEST_P(KmctlNetworkManager, ADhcpProfileIsOnItsLeaseAgain)
{
    KM_BEGIN({NmLab::Profile::Dhcp});
    const Seen before = Look();
    ASSERT_TRUE(before.addresses.startsWith(QStringLiteral("10.9.8.1"))) << before.addresses.toStdString();
    ASSERT_TRUE(before.dns.startsWith(QStringLiteral("10.9.8.53"))) << before.dns.toStdString();
    StartTerminal();
    const int reapplies = lab->Reapplies();
    const ProcessRun r = Kmctl(Configure({QStringLiteral("--dry-run")}));
    EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
    // One for the change and one for the restore: each restarts the lease.
    EXPECT_EQ(lab->Reapplies() - reapplies, 2);
    const Seen now = Look();
    EXPECT_EQ(now.addresses, before.addresses) << "one lease, nothing beside it";
    EXPECT_TRUE(lab->AddressDetails().contains(QStringLiteral("dynamic"))) << lab->AddressDetails().toStdString();
    EXPECT_EQ(now.dns, before.dns);
    EXPECT_EQ(now.profile, before.profile);
    EXPECT_EQ(now.keyfile, before.keyfile);
    EXPECT_EQ(Records(), QStringList());
}

// Where nothing answers DHCP on the cable any more (a terminal without a DHCP server), the restore still
// ends, within its wait for a lease: the adapter is on DHCP again, with none of the run's settings left.
TEST_P(KmctlNetworkManager, ADhcpProfileWithNoServerLeftIsOnDhcpAgain)
{
    KM_BEGIN({NmLab::Profile::Dhcp});
    const Seen before = Look();
    lab->StopDhcpServer();
    StartTerminal();
    QElapsedTimer t;
    t.start();
    const ProcessRun r = Kmctl(Identify());
    EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("сетевой карте kmlan0 возвращены прежние настройки")))
        << r.err.toStdString();
    EXPECT_LT(t.elapsed(), 20000);
    // No static address is left beside DHCP; the profile stays active while its DHCP client asks for a lease.
    EXPECT_EQ(lab->Addresses(), QString()) << lab->AddressDetails().toStdString();
    EXPECT_EQ(lab->DeviceState(), 100);
    EXPECT_EQ(lab->StoredProfile(), before.profile);
    EXPECT_EQ(lab->Keyfile(), before.keyfile);
    EXPECT_EQ(Records(), QStringList());
}

// A user the daemon does not allow to change the network: told so before anything changes, with pkexec
// as the way out, exit 2, no record. Root is always allowed.
TEST_P(KmctlNetworkManager, AUserTheDaemonRefusesIsToldBeforeAnyChange)
{
    KM_BEGIN(NmLab::Options{NmLab::Profile::Static, true});
    const Seen before = Look();
    StartTerminal();
    QElapsedTimer t;
    t.start();
    const ProcessRun r = Kmctl(Identify());
    if (GetParam() == User::Root) {
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    } else {
        EXPECT_EQ(r.status, 2) << r.Out().toStdString() << r.err.toStdString();
        EXPECT_LT(t.elapsed(), 8000) << "refused at once, not after waiting for the terminal";
        for (const char* word : {"Недостаточно прав", "pkexec", "NetworkManager", "kmlan0", "network-control"})
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(word))) << word << " in " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("не отвечает"))) << r.err.toStdString();
        EXPECT_TRUE(JournalText().isEmpty()) << "nothing was sent to the terminal";
    }
    ExpectAsBefore(before);
    EXPECT_EQ(Records(), QStringList()) << "no record of a change that never happened";
}

// An adapter the daemon manages without a connection on it, and one it does not manage: a desktop user
// is told which and the way out before anything changes; root changes it with iproute2 and puts it back.
TEST_P(KmctlNetworkManager, AnAdapterWithoutAConnectionOrNotManaged)
{
    for (const NmLab::Profile profile : {NmLab::Profile::Unconnected, NmLab::Profile::Unmanaged}) {
        const bool unconnected = profile == NmLab::Profile::Unconnected;
        SCOPED_TRACE(unconnected ? "unconnected" : "unmanaged");
        KM_BEGIN({profile});
        StartTerminal();
        const QString addresses = lab->Addresses();
        const ProcessRun r = Kmctl(Identify());
        if (GetParam() == User::Root) {
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("сетевой карте kmlan0 возвращены прежние настройки")))
                << r.err.toStdString();
        } else {
            EXPECT_EQ(r.status, 2) << r.err.toStdString();
            const char* way = unconnected ? "nmcli device connect kmlan0" : "не управляет NetworkManager";
            for (const char* word : {"pkexec", way})
                EXPECT_TRUE(r.err.contains(QString::fromUtf8(word))) << word << " in " << r.err.toStdString();
            EXPECT_TRUE(JournalText().isEmpty());
        }
        EXPECT_EQ(lab->Addresses(), addresses);
        EXPECT_EQ(lab->DeviceState(), unconnected ? 30 : 10);
        EXPECT_EQ(Records(), QStringList());
        TearDown();
        lab.reset();
    }
}

// Where the system lets no group have an unprivileged ICMP socket (a new namespace's "1 0"), the desktop
// user's check cannot ping: the output names the setting instead of blaming the terminal alone, and the
// adapter comes back. Root pings with a raw socket.
TEST_P(KmctlNetworkManager, AnIcmpSocketRefusedNamesTheSetting)
{
    NmLab::Options options;
    options.desktopPing = false;
    KM_BEGIN(options);
    const Seen before = Look();
    StartTerminal();
    const ProcessRun r = Kmctl(Identify());
    if (GetParam() == User::Root) {
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    } else {
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        for (const char* word :
             {"ping_group_range", "(1 0)", "192.168.1.1", "проверить не удалось", "Сетевые настройки: Восстановлены"})
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(word))) << word << " in " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("не отвечает"))) << r.err.toStdString();
    }
    ExpectAsBefore(before);
    EXPECT_EQ(Records(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Users, KmctlNetworkManager, ::testing::Values(User::Nobody, User::Root),
                         [](const ::testing::TestParamInfo<User>& info) { return std::string(UserName(info.param)); });

} // namespace
