#include "FirmwareFolder.h"
#include "SignalProcess.h"
#include "SimRunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace {

// kmctl update against a simulated terminal on loopback, 50 times faster than real time.
struct KmctlUpdate
{
    KmctlUpdate(const QString& type, const QString& firmware, const QJsonObject& scenario = {})
    {
        SimOptions o;
        o.type = type;
        o.firmware = firmware;
        // The child gets the same factor as --time-scale below. The two have to agree, or the
        // program's waits and the terminal's reboot would run at different speeds.
        o.timeScale = 0.02;
        o.address = QStringLiteral("127.0.0.5"); // the PC stays at 127.0.0.1
        o.scenario = scenario;
        sim = SimRunner::Start(o);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_HTTP_PORT"), QString::number(sim->Port()));
        env.insert(QStringLiteral("KM_TELNET_PORT"), QString::number(sim->TelnetPort()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path()); // the working folder goes here
        // An inherited KM_TIME_SCALE is dropped so that the scale comes from the argument list
        // alone.
        env.remove(QStringLiteral("KM_TIME_SCALE"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(data.path());
        arguments = QStringList{QStringLiteral("update"),
                                QStringLiteral("--type"),
                                type,
                                QStringLiteral("--address"),
                                sim->Address(),
                                QStringLiteral("--pc-address"),
                                QStringLiteral("127.0.0.1"),
                                QStringLiteral("--firmware-dir"),
                                firmwareFolder.dir.path(),
                                QStringLiteral("--time-scale"),
                                QStringLiteral("0.02"),
                                QStringLiteral("--json")};
    }
    // Returns the exit code, or -1 when the child crashed or was killed. The output fields are
    // filled by the time it returns.
    int Run(const QStringList& extra = {})
    {
        process.start(QStringLiteral(KM_BIN_DIR "/kmctl"), arguments + extra);
        // Closing standard input gives the child end of file, so a question cannot wait for an
        // answer that will not come.
        process.closeWriteChannel();
        // A run that does not end is killed and waited for, so it reads as a crash and never as exit 0.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(2000);
        }
        return Collect();
    }
    // Starts the update and reads its standard error, where the stages come, until `marker` shows or the
    // run goes quiet for 20 s; true when it showed.
    bool StartUntil(const QString& marker)
    {
        // waitForReadyRead watches the current read channel, so without this line output on
        // standard error would not wake the loop below.
        process.setReadChannel(QProcess::StandardError);
        process.start(QStringLiteral(KM_BIN_DIR "/kmctl"), arguments);
        process.closeWriteChannel();
        const QByteArray wanted = marker.toUtf8();
        // The bytes are gathered before the search, so a marker split between two reads is still
        // found. The wait also returns false when the child exits, which ends the loop early.
        while (!errBytes.contains(wanted) && process.waitForReadyRead(20000))
            errBytes += process.readAllStandardError();
        err = QString::fromUtf8(errBytes);
        return errBytes.contains(wanted);
    }
    int Collect()
    {
        out = process.readAllStandardOutput();
        // Appends, because StartUntil may already have taken the first part of the stream.
        errBytes += process.readAllStandardError();
        err = QString::fromUtf8(errBytes);
        // Output that is not a JSON object gives an empty object, so the value checks in the tests
        // fail on empty strings and do not crash.
        json = QJsonDocument::fromJson(out).object();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // An absent folder gives an empty list, the same as a folder with no files.
    QStringList PackagesLeft() const
    {
        return QDir(data.filePath(QStringLiteral("AutoUpdateKmaKmb"))).entryList(QDir::Files);
    }

    std::unique_ptr<SimRunner> sim;
    FirmwareFolder firmwareFolder;
    QTemporaryDir data;
    // Declared after the simulator and both folders, so it is destroyed before them; QProcess
    // kills a child still running at that point.
    QProcess process;
    QStringList arguments;
    QByteArray out;
    QByteArray errBytes; // a read can end inside a character: decoded whole
    QString err;
    QJsonObject json;
};

TEST(KmctlUpdate, UpdatesAndReadsTheNewVersionBack)
{
    KmctlUpdate k(QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.13.5.0"));
    ASSERT_EQ(k.Run(), 0) << k.err.toStdString();
    EXPECT_EQ(k.json.value(QStringLiteral("Result")).toString(), QStringLiteral("updated"));
    EXPECT_EQ(k.json.value(QStringLiteral("DevType")).toString(), QStringLiteral("KMA-RG:rev.B"));
    // One version text, the whole one: the report says what the progress said.
    EXPECT_EQ(k.json.value(QStringLiteral("FwBefore")).toString(), QStringLiteral("3.13.5.0"));
    EXPECT_EQ(k.json.value(QStringLiteral("FwAfter")).toString(), QStringLiteral("3.14.2.22")) << k.out.toStdString();
    EXPECT_TRUE(k.err.contains(QStringLiteral("Версия ПО до обновления: 3.13.5.0\nЗаписана версия ПО: 3.14.2.22\n")))
        << k.err.toStdString();
    EXPECT_EQ(k.json.value(QStringLiteral("Error")).toString(), QString());
    const QJsonArray stages = k.json.value(QStringLiteral("Stages")).toArray();
    ASSERT_FALSE(stages.isEmpty());
    EXPECT_EQ(stages.last().toString(), QStringLiteral("Устройство перезагружено"));
    EXPECT_TRUE(k.err.contains(QStringLiteral("Загрузка ПО на устройство...\n"))) << "one line per stage";
    EXPECT_TRUE(k.PackagesLeft().isEmpty());
}

TEST(KmctlUpdate, CrossingQuestionNeedsYesWhenNobodyCanAnswer)
{
    KmctlUpdate k(QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.9.1.0"));
    EXPECT_EQ(k.Run(), 1);
    EXPECT_EQ(k.json.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
    EXPECT_TRUE(k.json.value(QStringLiteral("Error")).toString().contains(QStringLiteral("--yes")));
    // The simulator's own state shows that the terminal kept its old firmware.
    EXPECT_EQ(k.sim->State().value(QStringLiteral("firmware")).toString(), QStringLiteral("3.9.1.0"));
}

TEST(KmctlUpdate, FailureGivesItsBoxAndStatusOne)
{
    KmctlUpdate k(QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.13.5.0"),
                  {{QStringLiteral("upgrade_fault"), QStringLiteral("tftp_timeout")}});
    EXPECT_EQ(k.Run(), 1);
    EXPECT_EQ(k.json.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(k.json.value(QStringLiteral("Error")).toString(),
              QStringLiteral("Ошибка загрузки по TFTP: Не удалось загрузить файлы по TFTP."));
    EXPECT_TRUE(k.err.contains(QStringLiteral("Ошибка загрузки по TFTP: Не удалось загрузить файлы по TFTP.")));
    EXPECT_TRUE(k.PackagesLeft().isEmpty());
}

TEST(KmctlUpdate, CtrlCMidTransferLeavesNoPackageBehind)
{
    KmctlUpdate k(QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.13.5.0"));
    ASSERT_TRUE(k.StartUntil(QStringLiteral("Загрузка ПО на устройство..."))) << k.err.toStdString();
    EXPECT_FALSE(k.PackagesLeft().isEmpty()) << "the image is in the working folder while it is served";
    EXPECT_TRUE(SignalProcess(k.process, SIGINT)) << "the process had already ended";
    ASSERT_TRUE(k.process.waitForFinished(20000));
    // An exit code of 130 (128 + 2) means the child handled the signal and exited normally; death
    // by the signal itself would read as -1 here.
    EXPECT_EQ(k.Collect(), 128 + SIGINT) << k.err.toStdString();
    EXPECT_TRUE(k.PackagesLeft().isEmpty()) << k.PackagesLeft().join(u' ').toStdString();
    EXPECT_EQ(k.json.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
}

} // namespace

namespace {

TEST(KmctlUpdate, OtherTypesAreNotSupported)
{
    KmctlUpdate k(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"));
    EXPECT_EQ(k.Run(), 1);
    EXPECT_EQ(k.json.value(QStringLiteral("Result")).toString(), QStringLiteral("not supported"));
    EXPECT_TRUE(k.sim->JournalTargets().isEmpty()) << "nothing was asked of the terminal";
}

} // namespace

namespace {

// kill -9 in the middle of an update leaves the package in the working folder; the next start of kmctl
// (any verb) removes it and says so on standard error.
TEST(KmctlUpdate, PackagesLeftByAKilledUpdateAreRemovedAtTheNextStart)
{
    // The loader never finishes writing: the image stays served until the stall bound, long enough to kill.
    KmctlUpdate k(QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.13.5.0"),
                  {{QStringLiteral("upgrade_fault"), QStringLiteral("flash_stall")}});
    ASSERT_TRUE(k.StartUntil(QStringLiteral("Загружен файл"))) << k.err.toStdString();
    const QStringList before = k.PackagesLeft();
    EXPECT_TRUE(SignalProcess(k.process, SIGKILL)) << "the process had already ended";
    ASSERT_TRUE(k.process.waitForFinished(20000));
    // The two bookkeeping files are set aside, which leaves the package; its name is needed for
    // the message check below.
    QStringList left = k.PackagesLeft();
    left.removeAll(QStringLiteral("update-packages.txt"));
    left.removeAll(QStringLiteral("update-packages.lock"));
    ASSERT_EQ(left.size(), 1) << k.PackagesLeft().join(u' ').toStdString() << " before the kill: "
                              << before.join(u' ').toStdString() << "\n" << k.errBytes.toStdString();

    QProcess next;
    // The same environment gives the same XDG_DATA_HOME, so this run finds the folder the killed
    // one used.
    next.setProcessEnvironment(k.process.processEnvironment());
    next.setWorkingDirectory(k.data.path());
    // KMB-RG is a type that update does not support, so this start does the clean-up without
    // beginning another update.
    next.start(QStringLiteral(KM_BIN_DIR "/kmctl"), {QStringLiteral("update"), QStringLiteral("--type"),
                                                     QStringLiteral("KMB-RG"), QStringLiteral("--json")});
    ASSERT_TRUE(next.waitForFinished(20000));
    const QString err = QString::fromUtf8(next.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("Удалены файлы прерванного обновления: ") + left[0])) << err.toStdString();
    // Nothing is filtered here: the list and the lock file must be gone too.
    EXPECT_TRUE(k.PackagesLeft().isEmpty()) << k.PackagesLeft().join(u' ').toStdString();
}

// An information page that stalls ends at identification's budget, as page 5 ends it, and nothing is sent.
TEST(KmctlUpdate, TheIdentificationBudgetEndsAStallingTerminal)
{
    KmctlUpdate k(QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.13.5.0"),
                  QJsonObject{{QStringLiteral("faults"), QJsonObject{{QStringLiteral("info.html"), QStringLiteral("stall")}}}});
    QProcessEnvironment env = k.process.processEnvironment();
    env.insert(QStringLiteral("KM_IDENTIFY_BUDGET"), QStringLiteral("1"));
    k.process.setProcessEnvironment(env);
    EXPECT_EQ(k.Run(), 1) << k.err.toStdString();
    EXPECT_EQ(k.json.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
    EXPECT_TRUE(k.json.value(QStringLiteral("Error")).toString().startsWith(QStringLiteral("Терминал не отвечает")))
        << k.out.constData();
    EXPECT_TRUE(k.json.value(QStringLiteral("Stages")).toArray().isEmpty());
}

} // namespace
