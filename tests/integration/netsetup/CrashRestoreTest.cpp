// A run that is killed while the adapter is changed: the next run, or `kmctl restore`, brings the
// settings back from the record written before the first change. Everything happens inside network
// namespaces made by the test, with the records in a folder of the test's own.
#include "NetnsPairTest.h"
#include "SignalProcess.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>

namespace {

QString SelfPath()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

class CrashRestore : public NetnsPairTest
{
protected:
    CrashRestore()
        : NetnsPairTest("crash tests")
    {
    }
    void SetUp() override
    {
        NetnsPairTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(state.isValid());
    }

    QProcessEnvironment Env() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
        return env;
    }

    // kmctl inside the PC namespace, to its end.
    ProcessRun Kmctl(const QStringList& arguments, int ms = 60000)
    {
        return RunProcess(QStringLiteral("ip"), pair->InPc(KmBin("kmctl"), arguments), Env(), {}, ms);
    }

    static QStringList IdentifyArgs()
    {
        return {QStringLiteral("identify"), QStringLiteral("--adapter"), QString::fromLatin1(NetnsPair::PcIf),
                QStringLiteral("--type"), QStringLiteral("KMB-RG")};
    }

    // Starts `kmctl identify --adapter` and kills it with SIGKILL once its standard error holds `marker`
    // (or, with an empty marker, once the adapter holds the terminal's subnet and its resolver the
    // terminal) and `afterMs` more have passed.
    void KillDuring(const QString& marker, int afterMs, const QStringList& extra = {})
    {
        QProcess p;
        p.setProcessEnvironment(Env());
        p.start(QStringLiteral("ip"), pair->InPc(KmBin("kmctl"), IdentifyArgs() + extra));
        ASSERT_TRUE(p.waitForStarted(5000));
        QString err;
        QElapsedTimer t;
        t.start();
        const auto reached = [&] {
            if (!marker.isEmpty())
                return err.contains(marker);
            return pair->PcAddresses() == QStringLiteral("192.168.1.2/24") &&
                   pair->PcResolver().contains(QStringLiteral("nameserver 192.168.1.1"));
        };
        while (!reached() && t.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(50);
            err += QString::fromUtf8(p.readAllStandardError());
        }
        ASSERT_TRUE(reached()) << err.toStdString();
        QThread::msleep(afterMs);
        ASSERT_EQ(p.state(), QProcess::Running) << "the run ended before it could be killed: " << err.toStdString();
        // "ip netns exec" replaces itself with kmctl: this is the program's own pid.
        EXPECT_TRUE(SignalProcess(p, SIGKILL)) << "the process had already ended";
        ASSERT_TRUE(p.waitForFinished(5000));
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit);
        // Left in the terminal's subnet, with its record.
        EXPECT_EQ(pair->PcAddresses(), QStringLiteral("192.168.1.2/24"));
        EXPECT_TRUE(pair->PcResolver().contains(QStringLiteral("nameserver 192.168.1.1")));
        EXPECT_EQ(QDir(state.path()).entryList({QStringLiteral("adapter-*.json")}, QDir::Files).size(), 1);
    }

    void ExpectOriginalSettings()
    {
        EXPECT_EQ(pair->PcAddresses(), QStringLiteral("10.9.8.7/24"));
        const QString routes = pair->PcRoutes();
        EXPECT_TRUE(routes.contains(QStringLiteral("default via 10.9.8.1 dev kmlan0"))) << routes.toStdString();
        EXPECT_FALSE(routes.contains(QStringLiteral("192.168.1.1"))) << routes.toStdString();
        EXPECT_EQ(pair->PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
        EXPECT_TRUE(QDir(state.path()).entryList({QStringLiteral("adapter-*.json")}, QDir::Files).isEmpty());
    }

    QTemporaryDir state;
};

// Killed in the wait after the echo replies: the next run of a verb that moves the adapter first puts
// it back as it was (else it would take the terminal's subnet for the settings to restore).
TEST_F(CrashRestore, KilledInTheSettleWaitTheNextRunRestoresFirst)
{
    // No time scale: the settle wait lasts 6 s; the kill comes 1 s after the change is in place.
    KillDuring(QString(), 1000);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pair->SetTerminalLink(false));
    const ProcessRun next = Kmctl(IdentifyArgs() + QStringList{QStringLiteral("--time-scale"), QStringLiteral("0.01")});
    EXPECT_TRUE(next.err.contains(QStringLiteral("kmctl: kmlan0: восстановлены настройки, сохранённые")))
        << next.err.toStdString();
    ExpectOriginalSettings();
}

// Killed while a page of the terminal stalls: `kmctl restore` puts the adapter back by hand and says so.
TEST_F(CrashRestore, KilledDuringAStalledFetchKmctlRestoreBringsItBack)
{
    QProcess sim;
    StartSimulator(sim, QStringLiteral("KMB-RG"), {QStringLiteral("--fault"), QStringLiteral("devinfo.cmd=stall")});
    if (HasFatalFailure())
        return;
    KillDuring(QStringLiteral("Сетевые настройки: Изменены (KMB-RG)"), 1000, {QStringLiteral("--time-scale"),
                                                                              QStringLiteral("0.01")});
    sim.terminate();
    sim.waitForFinished(5000);
    if (HasFatalFailure())
        return;
    const ProcessRun r = Kmctl({QStringLiteral("restore")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.Out().contains(QStringLiteral("kmctl: kmlan0: восстановлены настройки, сохранённые")))
        << r.Out().toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Восстановлены"))) << r.err.toStdString();
    ExpectOriginalSettings();
    const ProcessRun again = Kmctl({QStringLiteral("restore")});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.Out().contains(QStringLiteral("восстанавливать нечего"))) << again.Out().toStdString();
}

// An address a DHCP client handed out comes back with what is left of its lifetime, not as a
// permanent one, and the record of another adapter is left alone by `restore --adapter`.
TEST_F(CrashRestore, DhcpAdapterComesBackDynamic)
{
    ASSERT_TRUE(pair->MakePcAddressDynamic(3600));
    KillDuring(QString(), 1000);
    if (HasFatalFailure())
        return;
    const ProcessRun other =
        Kmctl({QStringLiteral("restore"), QStringLiteral("--adapter"), QStringLiteral("kmother0")});
    EXPECT_TRUE(other.Out().contains(QStringLiteral("у сетевой карты kmother0 восстанавливать нечего")))
        << other.Out().toStdString();
    EXPECT_EQ(pair->PcAddresses(), QStringLiteral("192.168.1.2/24"));

    const ProcessRun r =
        Kmctl({QStringLiteral("restore"), QStringLiteral("--adapter"), QString::fromLatin1(NetnsPair::PcIf)});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    ExpectOriginalSettings();
    const QString details = pair->PcAddressDetails();
    EXPECT_TRUE(details.contains(QStringLiteral("dynamic"))) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("valid_lft forever"))) << details.toStdString();
}

// A record whose process still runs is not acted on: that process restores itself.
TEST_F(CrashRestore, ARecordOfARunningProcessIsLeftAlone)
{
    QProcess p;
    p.setProcessEnvironment(Env());
    p.start(QStringLiteral("ip"), pair->InPc(KmBin("kmctl"), IdentifyArgs()));
    ASSERT_TRUE(p.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    while (QDir(state.path()).entryList({QStringLiteral("adapter-*.json")}, QDir::Files).isEmpty() &&
           t.elapsed() < 20000)
        QThread::msleep(20);
    const ProcessRun r = Kmctl({QStringLiteral("restore")});
    EXPECT_TRUE(r.Out().contains(QStringLiteral("kmlan0: её меняет процесс"))) << r.Out().toStdString();
    EXPECT_EQ(r.status, 0) << "left alone when no adapter was asked for";
    // Asked for by name, an adapter that stays changed is no success.
    const ProcessRun named = Kmctl({QStringLiteral("restore"), QStringLiteral("--adapter"), QStringLiteral("kmlan0")});
    EXPECT_EQ(named.status, 1) << named.Out().toStdString();
    EXPECT_TRUE(named.Out().contains(QStringLiteral("сетевая карта kmlan0 не восстановлена"))) << named.Out().toStdString();
    EXPECT_EQ(pair->PcAddresses(), QStringLiteral("192.168.1.2/24"));
    EXPECT_TRUE(SignalProcess(p, SIGTERM)) << "the process had already ended";
    EXPECT_TRUE(p.waitForFinished(30000));
    ExpectOriginalSettings();
}

// The resolver file is replaced as a whole: a kill at any moment of a rewrite leaves one of the two
// texts (the in-place write of a bind-mounted file may leave trailing blank lines), never an empty or
// cut file. Both ways: a file of its own folder, and the file "ip netns exec" binds into a namespace.
TEST_F(CrashRestore, AKillWhileTheResolverIsRewrittenNeverLeavesItEmpty)
{
    const QString texts[] = {QStringLiteral("search test\nnameserver 10.9.8.53"),
                             QStringLiteral("search test\nnameserver 192.168.100.100")};
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("resolv.conf"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(NetnsPair::ResolverText);
    }
    for (const bool inNamespace : {false, true}) {
        for (int round = 0; round < 15; ++round) {
            QProcess child;
            auto env = Env();
            env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("resolver-loop"));
            env.insert(QStringLiteral("KM_RESOLVER_PATH"), inNamespace ? QStringLiteral("/etc/resolv.conf") : plain);
            if (inNamespace)
                env.insert(QStringLiteral("KM_RESOLVER_IN_NETNS"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            if (inNamespace)
                child.start(QStringLiteral("ip"), pair->InPc(SelfPath(), {}));
            else
                child.start(SelfPath(), QStringList());
            ASSERT_TRUE(child.waitForStarted(5000));
            QString said;
            while (!said.contains(QStringLiteral("looping")) && child.waitForReadyRead(10000))
                said += QString::fromUtf8(child.readAllStandardOutput());
            ASSERT_TRUE(said.contains(QStringLiteral("looping")))
                << (inNamespace ? "bind-mounted: " : "plain: ") << said.toStdString();
            QThread::msleep(1 + QRandomGenerator::global()->bounded(30));
            EXPECT_TRUE(SignalProcess(child, SIGKILL)) << "the process had already ended";
            ASSERT_TRUE(child.waitForFinished(5000));
            QFile f(inNamespace ? QStringLiteral("/etc/netns/%1/resolv.conf").arg(pair->pcNs) : plain);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QString text = QString::fromLocal8Bit(f.readAll());
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            EXPECT_TRUE(text == texts[0] || text == texts[1])
                << (inNamespace ? "bind-mounted" : "plain") << " file after a kill: \"" << text.toStdString() << '"';
        }
    }
}

} // namespace
