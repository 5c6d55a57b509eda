// kmctl configure through a moved adapter: the terminal on the other side of a virtual cable. A run that
// wrote nothing (a dry run, a terminal that refuses every write, a run stopped by a signal) puts the adapter
// back and says so. Inside network namespaces made by the test; skipped where they cannot be made.
#include "NetnsPairTest.h"
#include "SignalProcess.h"
#include "ProcessRun.h"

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

namespace {

const char kChoices[] = "PppoeLogin=netns.user\nPppoePass=NetnsSecret\nTorrentPortMin=6881\nTorrentPortMax=6889\n";

class KmctlConfigureNetns : public NetnsPairTest
{
protected:
    void SetUp() override
    {
        NetnsPairTest::SetUp();
        if (IsSkipped())
            return;
        QFile f(dir.filePath(QStringLiteral("choices.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kChoices);
    }
    void TearDown() override
    {
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            sim.waitForFinished(5000);
        }
    }

    // A KMB-2 terminal at its factory address behind the cable, with the simulator's own options.
    void StartTerminal(const QStringList& extra)
    {
        StartSimulator(sim, QStringLiteral("KMB-2"),
                       QStringList{QStringLiteral("--time-scale"), QStringLiteral("0.01"), QStringLiteral("--journal"),
                                   Journal()} +
                           extra);
    }
    QString Journal() const { return dir.filePath(QStringLiteral("journal.jsonl")); }
    QByteArray JournalText() const
    {
        QFile f(Journal());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QProcessEnvironment Environment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
        for (const char* name : {"KM_HTTP_PORT", "KM_TIME_SCALE", "KM_USE_ADMIN_ACCOUNT", "KM_USE_USER_ACCOUNT"})
            env.remove(QString::fromLatin1(name));
        return env;
    }
    QStringList Arguments(const QStringList& extra) const
    {
        return pair->InPc(KmBin("kmctl"),
                          QStringList{QStringLiteral("configure"), QStringLiteral("--adapter"),
                                      QString::fromLatin1(NetnsPair::PcIf), QStringLiteral("--type"),
                                      QStringLiteral("KMB-2"), QStringLiteral("--choices"),
                                      dir.filePath(QStringLiteral("choices.txt")), QStringLiteral("--time-scale"),
                                      QStringLiteral("0.01"), QStringLiteral("--json")} +
                              extra);
    }
    void ExpectAdapterAsFound() const
    {
        EXPECT_EQ(pair->PcAddresses(), QStringLiteral("10.9.8.7/24"));
        EXPECT_TRUE(pair->PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")))
            << pair->PcRoutes().toStdString();
        EXPECT_EQ(pair->PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
        EXPECT_TRUE(QDir(state.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty())
            << "the restore record goes once the settings are back";
    }

    QTemporaryDir dir;
    QTemporaryDir state;
    QProcess sim;
};

// A dry run writes nothing: nothing is claimed and the cable is left exactly as it was.
TEST_F(KmctlConfigureNetns, ADryRunAlwaysPutsTheAdapterBack)
{
    StartTerminal({});
    const ProcessRun r = RunProcess(QStringLiteral("ip"), Arguments({QStringLiteral("--dry-run")}), Environment(),
                                    dir.path(), 60000);
    EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("planned")) << r.Out().toStdString();
    EXPECT_FALSE(o.value(QStringLiteral("ConfigSaved")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("Adapter")).toString(), QStringLiteral("restored"));
    EXPECT_FALSE(r.err.contains(QStringLiteral("сохраняет настройки для терминала"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Восстановлены"))) << r.err.toStdString();
    EXPECT_FALSE(JournalText().contains("/pppsettings/set/"));
    ExpectAdapterAsFound();
}

// A terminal that refuses every write: exit 1, the adapter back, and the output says so.
TEST_F(KmctlConfigureNetns, EveryWriteFailingPutsTheAdapterBack)
{
    StartTerminal({QStringLiteral("--fault"), QStringLiteral("pppsettings/set/=drop"), QStringLiteral("--fault"),
                   QStringLiteral("scvrtsrv.cmd=drop")});
    const ProcessRun r = RunProcess(QStringLiteral("ip"), Arguments({}), Environment(), dir.path(), 60000);
    EXPECT_EQ(r.status, 1) << r.Out().toStdString() << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("failed")) << r.Out().toStdString();
    EXPECT_FALSE(o.value(QStringLiteral("ConfigSaved")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("Adapter")).toString(), QStringLiteral("restored"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("сетевой карте kmlan0 возвращены прежние настройки")))
        << r.err.toStdString();
    ExpectAdapterAsFound();
}

// Ctrl-C in the middle of a write: the run stops, nothing more is sent, the adapter comes back, exit 130.
TEST_F(KmctlConfigureNetns, CtrlCDuringTheWritesStopsAndRestores)
{
    StartTerminal({QStringLiteral("--fault"), QStringLiteral("pppsettings/set/=stall")});
    QProcess k;
    k.setProcessEnvironment(Environment());
    k.setWorkingDirectory(dir.path());
    k.start(QStringLiteral("ip"), Arguments({}));
    ASSERT_TRUE(k.waitForStarted(5000));
    QElapsedTimer t;
    t.start();
    while (!JournalText().contains("/pppsettings/set/") && t.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_TRUE(JournalText().contains("/pppsettings/set/")) << JournalText().constData();
    const QByteArray before = JournalText();
    // "ip netns exec" runs the program in its own process: the signal reaches it.
    EXPECT_TRUE(SignalProcess(k, SIGINT)) << "the process had already ended";
    ASSERT_TRUE(k.waitForFinished(20000));
    EXPECT_EQ(k.exitCode(), 130) << k.readAllStandardError().toStdString();
    QThread::msleep(200);
    EXPECT_EQ(JournalText(), before) << "no request after the signal";
    const QJsonObject o = QJsonDocument::fromJson(k.readAllStandardOutput()).object();
    EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("interrupted"));
    EXPECT_EQ(o.value(QStringLiteral("Adapter")).toString(), QStringLiteral("restored"));
    ExpectAdapterAsFound();
}

} // namespace
