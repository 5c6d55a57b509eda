// The progress hand-over between a verb and the program that runs it (KMCTL_PROGRESS): kmctl update
// against a simulated terminal tells its stages, percentage and countdown while it runs; neither end
// goes through a planted link or hangs on a FIFO; the reader takes only well-formed lines, however they
// are trickled, and reads a flood a bounded piece at a time.
#include "cli/ProgressHandOver.h"
#include "cli/ChildProgress.h"
#include "FirmwareFolder.h"
#include "platform/ProgressFile.h"
#include "SimRunner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ProgressHandOver, AnUpdateTellsItsProgressWhileItRuns)
{
    SimOptions o;
    o.type = QStringLiteral("KMA-RG:rev.B");
    o.firmware = QStringLiteral("3.13.5.0");
    o.timeScale = 0.02;
    o.address = QStringLiteral("127.0.0.5");
    auto sim = SimRunner::Start(o);
    FirmwareFolder firmware;
    QTemporaryDir data;
    const QString path = data.filePath(QStringLiteral("progress.jsonl"));
    ChildProgress progress(QStringLiteral("update"));
    ASSERT_TRUE(progress.Create(path));

    QProcess run;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KM_HTTP_PORT"), QString::number(sim->Port()));
    env.insert(QStringLiteral("KM_TELNET_PORT"), QString::number(sim->TelnetPort()));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QString::fromLatin1(ProgressHandOver::Variable), path);
    env.remove(QStringLiteral("KM_TIME_SCALE"));
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(data.path());
    run.start(QStringLiteral(KM_BIN_DIR "/kmctl"),
              {QStringLiteral("update"), QStringLiteral("--type"), o.type, QStringLiteral("--address"), sim->Address(),
               QStringLiteral("--pc-address"), QStringLiteral("127.0.0.1"), QStringLiteral("--firmware-dir"),
               firmware.dir.path(), QStringLiteral("--time-scale"), QStringLiteral("0.02"), QStringLiteral("--yes"),
               QStringLiteral("--json")});
    ASSERT_TRUE(run.waitForStarted(5000));
    QList<BenchProgress> reports;
    int whileRunning = 0;
    while (!run.waitForFinished(10)) {
        if (run.state() == QProcess::NotRunning)
            break;
        const QList<BenchProgress> got = progress.Poll();
        whileRunning += int(got.size());
        reports += got;
    }
    reports += progress.Poll();
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_GT(whileRunning, 0) << "the reports came only after the verb had ended";
    EXPECT_EQ(progress.Refused(), 0);

    QStringList stages;
    int lastPercent = -1, maxPercent = -1;
    QList<int> countdown;
    for (const BenchProgress& p : reports) {
        EXPECT_EQ(p.step, QStringLiteral("update"));
        if (stages.isEmpty() || stages.last() != p.stage)
            stages << p.stage;
        if (p.stage.startsWith(QStringLiteral("Шаг 2 из 3")) && p.percent >= 0) {
            EXPECT_GE(p.percent, lastPercent) << "a transfer's percentage went back";
            lastPercent = p.percent;
            maxPercent = qMax(maxPercent, p.percent);
        }
        if (p.secondsLeft >= 0 && (countdown.isEmpty() || countdown.last() != p.secondsLeft))
            countdown << p.secondsLeft;
    }
    EXPECT_EQ(stages, (QStringList{QStringLiteral("Шаг 1 из 3: Подключение по Telnet"),
                                   QStringLiteral("Шаг 2 из 3: Загрузка и запись ПО"),
                                   QStringLiteral("Шаг 3 из 3: Перезапуск устройства")}));
    EXPECT_EQ(maxPercent, 100);
    // The restart's countdown, second by second down to its end.
    ASSERT_GT(countdown.size(), 10);
    for (qsizetype i = 1; i < countdown.size(); ++i)
        EXPECT_LT(countdown[i], countdown[i - 1]);
    EXPECT_TRUE(reports.last().status.contains(QStringLiteral("3.14.2.22"))) << reports.last().status.toStdString();
}

// The verb's end: a link, a FIFO, a folder or nothing at the named place gets no line and holds nothing up.
TEST(ProgressHandOver, TheVerbNeverWritesThroughALinkNorIntoAFifo)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    Write(victim, "keep");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(victim, link));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path :
         {link, fifo, folder, dir.filePath(QStringLiteral("missing")), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        QString why;
        EXPECT_FALSE(ProgressFile::OpenToAppend(path, &why));
        EXPECT_FALSE(why.isEmpty());
        qputenv(ProgressHandOver::Variable, QFile::encodeName(path));
        ProgressHandOver handOver(QStringLiteral("update"));
        handOver.SetStage(QStringLiteral("Шаг 1 из 3"));
        handOver.SetPercent(50);
    }
    qunsetenv(ProgressHandOver::Variable);
    EXPECT_EQ(ReadAll(victim), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

// The runner's end: a link planted where the file is to be made is removed, never followed, and what
// the verb then appends is read from the new file.
TEST(ProgressHandOver, ALinkPlantedAtTheProgressPathIsNeverFollowed)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    Write(victim, R"({"Step":"update","Percent":13})"
                  "\n");
    const QString path = dir.filePath(QStringLiteral("progress.jsonl"));
    ASSERT_TRUE(QFile::link(victim, path));
    ChildProgress progress(QStringLiteral("update"));
    ASSERT_TRUE(progress.Create(path));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_TRUE(progress.Poll().isEmpty()) << "the victim's line was read";
    qputenv(ProgressHandOver::Variable, QFile::encodeName(path));
    {
        ProgressHandOver handOver(QStringLiteral("update"));
        handOver.SetPercent(77);
    }
    qunsetenv(ProgressHandOver::Variable);
    const QList<BenchProgress> got = progress.Poll();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].percent, 77);
    EXPECT_EQ(ReadAll(victim), QByteArray(R"({"Step":"update","Percent":13})"
                                          "\n"));
}

// A child that trickles its lines byte by byte, mixes in garbage, binary, an oversized line and another
// step's reports: the good ones come through, in order, and nothing else.
TEST(ProgressHandOver, TheReaderTakesOnlyWellFormedLinesHoweverTheyCome)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("progress.jsonl"));
    ChildProgress progress(QStringLiteral("update"));
    ASSERT_TRUE(progress.Create(path));
    auto writer = ProgressFile::OpenToAppend(path);
    ASSERT_TRUE(writer);
    const QByteArray stream = BenchProgress{QStringLiteral("update"), QStringLiteral("a"), {}, 1, -1}.ToLine() +
                              QByteArray("garbage\n") + QByteArray("\x00\xff\x01\n", 4) +
                              QByteArray(R"({"Step":"update","Status":")") + QByteArray(100000, 'x') + "\"}\n" +
                              BenchProgress{QStringLiteral("configure"), {}, {}, 5, -1}.ToLine() +
                              R"({"Step":"update","Percent":500})"
                              "\n" +
                              BenchProgress{QStringLiteral("update"), QStringLiteral("b"), {}, 2, 30}.ToLine();
    QList<BenchProgress> got;
    for (const char c : stream) {
        ASSERT_TRUE(writer->Append(QByteArray(1, c)));
        got += progress.Poll();
    }
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].stage, QStringLiteral("a"));
    EXPECT_EQ(got[1].stage, QStringLiteral("b"));
    EXPECT_EQ(got[1].secondsLeft, 30);
    EXPECT_EQ(progress.Refused(), 5);
}

// A flood is read a bounded piece at a time, so the runner keeps answering signals and its own child.
TEST(ProgressHandOver, AFloodIsReadABoundedPieceAtATime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("progress.jsonl"));
    ChildProgress progress(QStringLiteral("update"));
    ASSERT_TRUE(progress.Create(path));
    const QByteArray line = BenchProgress{QStringLiteral("update"), QStringLiteral("Шаг"), {}, 50, -1}.ToLine();
    QByteArray flood;
    while (flood.size() < 8 * 1024 * 1024)
        flood += line;
    auto writer = ProgressFile::OpenToAppend(path);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Append(flood));
    const qsizetype lines = flood.size() / line.size();
    qsizetype read = 0;
    int polls = 0;
    while (read < lines && polls < 10000) {
        const qsizetype got = progress.Poll().size();
        EXPECT_LE(got * line.size(), ChildProgress::kMaxBytesPerPoll + line.size());
        read += got;
        ++polls;
    }
    EXPECT_EQ(read, lines);
    EXPECT_GE(polls, int(flood.size() / ChildProgress::kMaxBytesPerPoll));
}

} // namespace
