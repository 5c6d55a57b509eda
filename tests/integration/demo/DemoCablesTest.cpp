// The demo's virtual cables: made, used by the wizard's own adapter code, and removed without a trace,
// also when the demo is interrupted or killed. Root only; the host's adapters, routes and resolver file
// are compared before and after.
#include "Netns.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

const QStringList Cables = {QStringLiteral("kmarg"),  QStringLiteral("kmargb"), QStringLiteral("kmbrg"),
                            QStringLiteral("kmbrgb"), QStringLiteral("kmbrgc"), QStringLiteral("kmb2")};

class DemoCables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        if (QString why; !Netns::Available(why))
            GTEST_SKIP() << "the virtual cables cannot be made here: " << why.toStdString();
        prefix = QStringLiteral("kmdt%1").arg(getpid() % 10000);
        env = Netns::DemoCablesEnvironment(prefix, journals.path());
        hostBefore = Netns::HostNetwork();
    }
    void TearDown() override
    {
        if (prefix.isEmpty())
            return;
        Script(QStringLiteral("down"));
        EXPECT_EQ(Leftovers(), QStringList());
        EXPECT_EQ(Netns::HostNetwork(), hostBefore);
    }

    ProcessRun Script(const QString& verb, const QStringList& more = {})
    {
        return RunProcess(QStringLiteral("bash"),
                          QStringList{Netns::DemoCablesScript(), verb} + more, env);
    }
    // Namespaces and resolver files of this test's demo that exist now.
    QStringList Leftovers() const
    {
        QStringList left = Netns::Named(prefix + QLatin1Char('-'));
        for (const QString& dir : QDir(QStringLiteral("/etc/netns")).entryList({prefix + QStringLiteral("-*")}, QDir::Dirs))
            left << QStringLiteral("/etc/netns/") + dir;
        left.sort();
        return left;
    }
    static QList<int> PidsIn(const QString& ns) { return Netns::Pids(ns); }
    QList<int> SimulatorPids() const
    {
        QList<int> pids;
        for (const QString& c : Cables)
            pids += PidsIn(prefix + QLatin1Char('-') + c);
        return pids;
    }
    static QString Name(int pid)
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        return comm.open(QIODevice::ReadOnly) ? QString::fromLatin1(comm.readAll()).trimmed() : QString();
    }
    // A process that ended but was not reaped yet (its parent was killed) counts as ended.
    static bool Alive(int pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        return close > 0 && text.mid(close + 2, 1) != "Z";
    }
    QStringList Expected() const
    {
        QStringList all{prefix + QStringLiteral("-pc"), QStringLiteral("/etc/netns/") + prefix + QStringLiteral("-pc")};
        for (const QString& c : Cables)
            all << prefix + QLatin1Char('-') + c;
        all.sort();
        return all;
    }
    QString InPc(const QStringList& command) const { return Netns::Exec(prefix + QStringLiteral("-pc"), command); }

    QString prefix;
    QProcessEnvironment env;
    QTemporaryDir journals;
    QString hostBefore;
};

// Up: the demo PC sees exactly the six cables, the wizard's code moves one into its terminal's subnet,
// identifies the terminal and puts the cable back. Down: nothing is left.
TEST_F(DemoCables, UpIdentifyThroughACableAndDown)
{
    const ProcessRun up = Script(QStringLiteral("up"));
    ASSERT_EQ(up.status, 0) << up.err.toStdString();
    EXPECT_EQ(up.Out().count(QStringLiteral(" leads to a simulated ")), 6) << up.Out().toStdString();
    EXPECT_EQ(Leftovers(), Expected());
    EXPECT_EQ(SimulatorPids().size(), 6);
    EXPECT_EQ(Netns::HostNetwork(), hostBefore);

    const QJsonArray adapters =
        QJsonDocument::fromJson(InPc({QStringLiteral(KM_BIN_DIR "/kmctl"), QStringLiteral("adapters"), QStringLiteral("--json")})
                                    .toUtf8())
            .object()
            .value(QStringLiteral("adapters"))
            .toArray();
    QStringList names;
    for (const auto& a : adapters)
        names << a.toObject().value(QStringLiteral("name")).toString();
    QStringList cables;
    for (const QString& c : Cables)
        cables << prefix + QLatin1Char('-') + c;
    EXPECT_EQ(names, cables);

    const QString cable = prefix + QStringLiteral("-kmbrg");
    const QString before = InPc({QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("address"),
                                 QStringLiteral("show"), QStringLiteral("dev"), cable}) +
                           Netns::ReadText(QStringLiteral("/etc/netns/") + prefix + QStringLiteral("-pc/resolv.conf"));
    const ProcessRun identify = RunProcess(
        QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), prefix + QStringLiteral("-pc"),
                               QStringLiteral(KM_BIN_DIR "/kmctl"), QStringLiteral("identify"),
                               QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--adapter"), cable,
                               QStringLiteral("--json"), QStringLiteral("--time-scale"), QStringLiteral("0.01")});
    ASSERT_EQ(identify.status, 0) << identify.err.toStdString();
    const QJsonObject facts = QJsonDocument::fromJson(identify.Out().toUtf8()).object();
    EXPECT_TRUE(facts.value(QStringLiteral("DevText")).toString().startsWith(QStringLiteral("KMB-RG")))
        << identify.Out().toStdString();
    EXPECT_FALSE(facts.value(QStringLiteral("VersionText")).toString().isEmpty());
    EXPECT_TRUE(identify.err.contains(QStringLiteral("Изменены (KMB-RG)"))) << identify.err.toStdString();
    EXPECT_EQ(InPc({QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("address"),
                    QStringLiteral("show"), QStringLiteral("dev"), cable}) +
                  Netns::ReadText(QStringLiteral("/etc/netns/") + prefix + QStringLiteral("-pc/resolv.conf")),
              before);

    const QList<int> sims = SimulatorPids();
    const ProcessRun down = Script(QStringLiteral("down"));
    EXPECT_EQ(down.status, 0) << down.err.toStdString();
    EXPECT_EQ(Leftovers(), QStringList());
    for (int pid : sims)
        EXPECT_FALSE(Alive(pid)) << pid;
    EXPECT_EQ(Netns::HostNetwork(), hostBefore);
}

// The update road moves no adapter: the KMA-RG's cable starts in its terminal's subnet (and says so), and
// kmctl's update-road identification reaches the KMA-RG through it as it is. A second "run" beside a running
// demo uses its cables and leaves them, its wizard (here a sleep) and its terminals as they were; the demo's
// own run refuses to share them. No cable in a subnet when asked not to.
TEST_F(DemoCables, UpdateRoadCableAndARunBesideARunningDemo)
{
    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.start(QStringLiteral("bash"), {Netns::DemoCablesScript(), QStringLiteral("run"), QStringLiteral("sleep"),
                                        QStringLiteral("600")});
    ASSERT_TRUE(demo.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    QList<int> inside;
    while (t.elapsed() < 60000) {
        inside.clear();
        for (int pid : PidsIn(prefix + QStringLiteral("-pc")) + SimulatorPids())
            if (const QString name = Name(pid); name == QStringLiteral("sleep") || name == QStringLiteral("kmsim"))
                inside << pid;
        if (inside.size() == 7)
            break;
        QThread::msleep(100);
    }
    ASSERT_EQ(inside.size(), 7) << demo.readAllStandardError().toStdString();
    const QString kmarg = prefix + QStringLiteral("-kmarg");
    const auto addresses = [&] {
        return InPc({QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("address")})
            .replace(QRegularExpression(QStringLiteral("valid_lft.*")), QString());
    };
    const QString before = addresses();
    EXPECT_TRUE(before.contains(kmarg + QStringLiteral("    inet 192.168.0.10/24"))) << before.toStdString();

    const ProcessRun identify = RunProcess(
        QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), prefix + QStringLiteral("-pc"),
                               QStringLiteral(KM_BIN_DIR "/kmctl"), QStringLiteral("identify"), QStringLiteral("--type"),
                               QStringLiteral("KMA-RG"), QStringLiteral("--update-mode"), QStringLiteral("--json"),
                               QStringLiteral("--time-scale"), QStringLiteral("0.01")});
    ASSERT_EQ(identify.status, 0) << identify.Out().toStdString() << identify.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(identify.Out().toUtf8())
                    .object()
                    .value(QStringLiteral("DevText"))
                    .toString()
                    .startsWith(QStringLiteral("KMA-RG")))
        << identify.Out().toStdString();

    const QString inPc = QStringLiteral("ip -o link show; cat /etc/resolv.conf");
    const ProcessRun beside = Script(QStringLiteral("run"), {QStringLiteral("sh"), QStringLiteral("-c"), inPc});
    EXPECT_EQ(beside.status, 0) << beside.err.toStdString();
    EXPECT_TRUE(beside.err.contains(QStringLiteral("The demo's cables are up"))) << beside.err.toStdString();
    EXPECT_EQ(beside.Out().count(QStringLiteral(": ") + prefix + QLatin1Char('-')), 6) << beside.Out().toStdString();
    auto own = env;
    own.insert(QStringLiteral("KM_DEMO_OWN_CABLES"), QStringLiteral("1"));
    const ProcessRun second =
        RunProcess(QStringLiteral("bash"), {Netns::DemoCablesScript(), QStringLiteral("run"), QStringLiteral("true")}, own);
    EXPECT_EQ(second.status, 2);
    EXPECT_TRUE(second.err.contains(QStringLiteral("A demo runs already"))) << second.err.toStdString();
    // The running demo is as it was: its cables, addresses, wizard and terminals.
    EXPECT_EQ(Leftovers(), Expected());
    EXPECT_EQ(addresses(), before);
    for (int pid : inside)
        EXPECT_TRUE(Alive(pid)) << pid;
    ::kill(int(demo.processId()), SIGTERM);
    ASSERT_TRUE(demo.waitForFinished(60000));
    EXPECT_EQ(Leftovers(), QStringList());
    const QString said = QString::fromUtf8(demo.readAllStandardOutput());
    EXPECT_TRUE(said.contains(QStringLiteral("(192.168.0.10/24) leads to a simulated KMA-RG       at 192.168.0.1\n"
                                             "    already in its terminal's subnet")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("in the way of the KMA-RG:rev.B's configuration road"))) << said.toStdString();

    auto outside = env;
    outside.insert(QStringLiteral("KM_DEMO_UPDATE_ROAD"), QStringLiteral("0"));
    const ProcessRun up =
        RunProcess(QStringLiteral("bash"), {Netns::DemoCablesScript(), QStringLiteral("up")}, outside);
    ASSERT_EQ(up.status, 0) << up.err.toStdString();
    EXPECT_FALSE(up.Out().contains(QStringLiteral("already in"))) << up.Out().toStdString();
    EXPECT_FALSE(addresses().contains(QStringLiteral("inet 192.168."))) << addresses().toStdString();
}

// A demo that ends by a signal removes its cables itself; one that is killed leaves them, and the next
// demo removes them (and the processes still inside) before it makes its own.
TEST_F(DemoCables, InterruptedDemoCleansUpAndAKilledOneIsClearedByTheNext)
{
    for (const int sig : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        QProcess demo;
        demo.setProcessEnvironment(env);
        // A shell started from a background job ignores Ctrl-C for good; the demo is started as a terminal
        // would start it.
        demo.setChildProcessModifier([] { ::signal(SIGINT, SIG_DFL); });
        demo.start(QStringLiteral("bash"), {Netns::DemoCablesScript(), QStringLiteral("run"),
                                            QStringLiteral("sleep"), QStringLiteral("600")});
        ASSERT_TRUE(demo.waitForStarted(5000));
        // Up when the command runs in the demo PC and a simulator in each terminal (an "ip -n" of the
        // set-up counts in a namespace while it runs, so the programs are told by name).
        QElapsedTimer t;
        t.start();
        QList<int> inside;
        while (t.elapsed() < 60000) {
            inside.clear();
            for (int pid : PidsIn(prefix + QStringLiteral("-pc")) + SimulatorPids())
                if (const QString name = Name(pid); name == QStringLiteral("sleep") || name == QStringLiteral("kmsim"))
                    inside << pid;
            if (inside.size() == 7)
                break;
            QThread::msleep(100);
        }
        ASSERT_EQ(inside.size(), 7) << demo.readAllStandardError().toStdString();
        ::kill(int(demo.processId()), sig);
        ASSERT_TRUE(demo.waitForFinished(60000));
        if (sig != SIGKILL) {
            EXPECT_EQ(Leftovers(), QStringList());
        } else {
            EXPECT_EQ(Leftovers(), Expected());
            const ProcessRun next = Script(QStringLiteral("up"));
            ASSERT_EQ(next.status, 0) << next.err.toStdString();
            EXPECT_EQ(Leftovers(), Expected());
            Script(QStringLiteral("down"));
            EXPECT_EQ(Leftovers(), QStringList());
        }
        for (int pid : inside)
            EXPECT_FALSE(Alive(pid)) << pid;
        EXPECT_EQ(Netns::HostNetwork(), hostBefore);
    }
}

} // namespace
