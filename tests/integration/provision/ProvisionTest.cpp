// kmctl provision through virtual cables: four cables at once, three terminals presented one after
// another on each, every cable back to its starting settings afterwards; and a run killed mid-way whose
// cables the next run brings back. Root only: everything happens inside namespaces the test makes.
#include "FirmwareFolder.h"
#include "Netns.h"
#include "ProcessRun.h"
#include "RecordLines.h"
#include "SignalProcess.h"

#include "core/diag/PrintableText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace {

struct CableSpec
{
    const char* pcIf;
    const char* type;
    const char* address;
    const char* start;      // the cable's starting address on the PC side
    const char* firmwares;  // of the 1st, 2nd and 3rd terminal
    const char* serialBase; // of the 1st
};

// Two cables of the run's own type, one of another KMB type and one of a type named on its --adapter.
const CableSpec Specs[] = {
    {"kmpa0", "KMB-RG", "192.168.1.1/24", "10.7.0.10/24", "2.2.1339,2.2.1340,2.2.1341", "VRNA00000100"},
    {"kmpa1", "KMB-RG", "192.168.1.1/24", "10.7.1.10/24", "2.2.1339,2.2.1340,2.2.1341", "VRNB00000100"},
    {"kmpa2", "KMB-RG:rev.C", "192.168.1.1/24", "10.7.2.10/24", "3.0.5120,3.0.5121,3.0.5122", "VRNC00000100"},
    {"kmpa3", "KMB-RG:rev.B", "192.168.1.1/24", "", "2.8.4102,2.8.4103,2.8.4104", "VRND00000100"},
};

const QString TimeScale = QStringLiteral("0.01");

const char* ChoicesText = "PppoeLogin=bench\nPppoePass=Sekret-Pppoe-42\nWifiOn=1\nSsid=bench-net\nWifiSecMode=3\n"
                          "WifiKey=Wifi-Key-98765\n";

class Provision : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        lab = std::make_unique<Netns::Lab>(QStringLiteral("kmpv"));
        QString why;
        if (!lab->Create("nameserver 10.7.0.1\n", why))
            GTEST_SKIP() << "network namespaces cannot be made here: " << why.toStdString();
        for (const CableSpec& c : Specs)
            ASSERT_TRUE(lab->AddCable(QString::fromLatin1(c.pcIf), QString::fromLatin1(c.start),
                                      &c == &Specs[0] ? QStringLiteral("10.7.0.1") : QString(),
                                      QStringLiteral("lan1"), QString::fromLatin1(c.address), why))
                << why.toStdString();
        // An adapter of the PC that no run is given: never touched.
        ASSERT_TRUE(lab->AddCable(QStringLiteral("kmother0"), QStringLiteral("10.7.9.10/24"), QString(),
                                  QStringLiteral("lan1"), QStringLiteral("10.7.9.1/24"), why))
            << why.toStdString();
        ASSERT_TRUE(dir.isValid());
        QFile choices(dir.filePath(QStringLiteral("choices.ini")));
        ASSERT_TRUE(choices.open(QIODevice::WriteOnly));
        choices.write(ChoicesText);
        choices.close();
        before = lab->PcNetwork();
        hostBefore = Netns::HostNetwork();
    }
    void TearDown() override
    {
        for (auto& sim : sims) {
            sim->terminate();
            sim->waitForFinished(5000);
        }
        sims.clear();
        lab.reset();
    }

    QProcessEnvironment Env() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_STATE_DIR"), dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        for (const char* name : {"KM_HTTP_PORT", "KM_TELNET_PORT", "KM_TIME_SCALE"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    // A simulator of `type` on cable `index` presenting `count` terminals in turn, with the options given;
    // returns once the first terminal is up.
    void StartTerminal(int index, const QString& type, int count, const QStringList& options)
    {
        const CableSpec& c = Specs[index];
        auto sim = std::make_unique<QProcess>();
        sim->setProcessChannelMode(QProcess::MergedChannels);
        sim->start(QStringLiteral("ip"),
                   lab->InTerminal(index, KmBin("kmsim"),
                                   QStringList{QStringLiteral("--type"), type, QStringLiteral("--address"),
                                               QString::fromLatin1(c.address).section(QLatin1Char('/'), 0, 0),
                                               QStringLiteral("--port"), QStringLiteral("80"), QStringLiteral("--set"),
                                               QStringLiteral("serial=") + QString::fromLatin1(c.serialBase),
                                               QStringLiteral("--batch"), QString::number(count),
                                               QStringLiteral("--link"), QStringLiteral("lan1")} +
                                       options));
        ASSERT_TRUE(sim->waitForStarted(5000));
        QString banner;
        while (!banner.contains(QStringLiteral("listening")) && sim->waitForReadyRead(20000))
            banner += QString::fromUtf8(sim->readAll());
        ASSERT_TRUE(banner.contains(QStringLiteral("terminal 1 of"))) << banner.toStdString();
        sims.push_back(std::move(sim));
    }

    // A simulator on each of the first `cables` cables presenting `count` terminals in turn, of the cable's
    // type and firmwares. A terminal whose settings changed is swapped for the next after `swapIdle` idle
    // seconds of simulator time (10 ms each at the tests' time scale), the link down for `swapPause` seconds.
    void StartTerminals(int count, double swapIdle = 100, double swapPause = 20, const QString& scale = TimeScale,
                        int cables = int(std::size(Specs)))
    {
        for (int i = 0; i < cables; ++i) {
            const QStringList firmwares = QString::fromLatin1(Specs[i].firmwares).split(QLatin1Char(','));
            ASSERT_NO_FATAL_FAILURE(StartTerminal(
                i, QString::fromLatin1(Specs[i].type), count,
                {QStringLiteral("--firmware"), firmwares.first(), QStringLiteral("--swap-idle"),
                 QString::number(swapIdle), QStringLiteral("--swap-pause"), QString::number(swapPause),
                 QStringLiteral("--firmwares"), firmwares.mid(1).join(QLatin1Char(',')), QStringLiteral("--time-scale"),
                 scale}));
        }
    }

    QStringList ProvisionArgs(bool loop, const QString& scale = TimeScale, int cables = int(std::size(Specs))) const
    {
        QStringList args{QStringLiteral("provision"), QStringLiteral("--type"), QStringLiteral("KMB-RG"),
                         QStringLiteral("--choices"), dir.filePath(QStringLiteral("choices.ini")),
                         QStringLiteral("--record"), RecordPath(), QStringLiteral("--time-scale"), scale};
        for (const CableSpec& c : std::vector<CableSpec>(std::begin(Specs), std::begin(Specs) + cables))
            args << QStringLiteral("--adapter")
                 << (QString::fromLatin1(c.type) == QLatin1String("KMB-RG")
                         ? QString::fromLatin1(c.pcIf)
                         : QString::fromLatin1(c.pcIf) + QLatin1Char('=') + QString::fromLatin1(c.type));
        if (loop)
            args << QStringLiteral("--loop");
        return args;
    }
    QString RecordPath() const { return dir.filePath(QStringLiteral("record.jsonl")); }
    // One line per terminal: the "skipped" lines of a terminal looked at again after its reboot apart.
    QList<QJsonObject> Lines() const
    {
        QList<QJsonObject> lines;
        for (const QJsonObject& l : ReadRecordLines(RecordPath()))
            if (l.value(QStringLiteral("Outcome")).toString() != QLatin1String("skipped"))
                lines << l;
        return lines;
    }
    QList<QJsonObject> SkippedLines() const
    {
        QList<QJsonObject> lines;
        for (const QJsonObject& l : ReadRecordLines(RecordPath()))
            if (l.value(QStringLiteral("Outcome")).toString() == QLatin1String("skipped"))
                lines << l;
        return lines;
    }
    bool WaitForLines(int count, QProcess& run, int ms = 240000) const
    {
        QElapsedTimer t;
        t.start();
        while (Lines().size() < count && t.elapsed() < ms && run.state() != QProcess::NotRunning)
            run.waitForFinished(100);
        return Lines().size() >= count;
    }
    // The namespaces of a run of this test: other runs on this machine have their own, never looked at.
    static QString RunNamespaces(qint64 pid) { return QStringLiteral("kmprov-%1-").arg(pid); }
    // Starts kmctl with `args` in the PC namespace and notes its pid ("ip netns exec" replaces itself with
    // kmctl); with `ownGroup` in a process group of its own, as a console starts a command.
    void StartRun(QProcess& run, const QStringList& args, bool ownGroup = false)
    {
        run.setProcessEnvironment(Env());
        if (ownGroup)
            run.setChildProcessModifier([] { ::setpgid(0, 0); });
        run.start(QStringLiteral("ip"), lab->InPc(KmBin("kmctl"), args));
        ASSERT_TRUE(run.waitForStarted(5000));
        runs << run.processId();
    }
    void ExpectCablesAsTheyWere()
    {
        EXPECT_EQ(lab->PcNetwork(), before);
        for (qint64 pid : runs)
            EXPECT_TRUE(Netns::Named(RunNamespaces(pid)).isEmpty()) << pid;
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("state"))).entryList({QStringLiteral("adapter-*.json")}).isEmpty());
        EXPECT_EQ(Netns::HostNetwork(), hostBefore);
    }

    std::unique_ptr<Netns::Lab> lab;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> sims;
    QString before, hostBefore;
    QList<qint64> runs; // the runs this test started
};

TEST_F(Provision, FourCablesThreeTerminalsEachWithLoop)
{
    StartTerminals(3);
    if (HasFatalFailure())
        return;
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, ProvisionArgs(true)));
    const bool all = WaitForLines(12, run);
    // Ctrl-C: every worker ends, every cable comes back.
    EXPECT_TRUE(SignalProcess(run, SIGINT)) << "the process had already ended";
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    ASSERT_TRUE(all) << out.toStdString() << err.toStdString();
    EXPECT_EQ(run.exitCode(), 130) << err.toStdString();

    const QList<QJsonObject> lines = Lines();
    EXPECT_EQ(lines.size(), 12);
    QSet<QString> serials;
    for (int i = 0; i < int(std::size(Specs)); ++i) {
        const CableSpec& c = Specs[i];
        SCOPED_TRACE(c.pcIf);
        QStringList firmwares, cableSerials;
        for (const QJsonObject& l : lines) {
            if (l.value(QStringLiteral("Adapter")).toString() != QLatin1String(c.pcIf))
                continue;
            EXPECT_EQ(l.value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"))
                << QJsonDocument(l).toJson().toStdString();
            EXPECT_EQ(l.value(QStringLiteral("Type")).toString(), QString::fromLatin1(c.type));
            EXPECT_TRUE(l.value(QStringLiteral("Model")).toString().startsWith(
                QString::fromLatin1(c.type).section(QLatin1Char(':'), 0, 0).left(5)))
                << l.value(QStringLiteral("Model")).toString().toStdString();
            EXPECT_TRUE(l.value(QStringLiteral("ConfigSaved")).toBool());
            EXPECT_EQ(l.value(QStringLiteral("Rows")).toObject().value(QStringLiteral("Internet")).toString(),
                      QStringLiteral("ok"))
                << QJsonDocument(l).toJson().toStdString();
            // Each write the configuration made is in the record with its own outcome.
            const QJsonArray writes = l.value(QStringLiteral("Writes")).toArray();
            qsizetype done = 0;
            for (const auto& w : writes) {
                const QString outcome = w.toObject().value(QStringLiteral("Outcome")).toString();
                EXPECT_TRUE(outcome == QLatin1String("done") || outcome == QLatin1String("skipped"))
                    << QJsonDocument(w.toObject()).toJson().toStdString();
                done += outcome == QLatin1String("done");
            }
            EXPECT_GT(done, 0);
            EXPECT_EQ(l.value(QStringLiteral("FwBefore")).toString(), l.value(QStringLiteral("FwAfter")).toString());
            EXPECT_EQ(l.value(QStringLiteral("SerialFrom")).toString().isEmpty(), false);
            firmwares << l.value(QStringLiteral("FwBefore")).toString();
            cableSerials << l.value(QStringLiteral("Serial")).toString();
            serials << l.value(QStringLiteral("Mac")).toString() + l.value(QStringLiteral("Serial")).toString();
        }
        EXPECT_EQ(firmwares, QString::fromLatin1(c.firmwares).split(QLatin1Char(',')));
        const QString base = QString::fromLatin1(c.serialBase).chopped(3);
        EXPECT_EQ(cableSerials, (QStringList{base + QStringLiteral("100"), base + QStringLiteral("101"),
                                             base + QStringLiteral("102")}));
    }
    EXPECT_EQ(serials.size(), 12);
    // A terminal looked at again after its reboot is one provisioned before it on its cable, serial and MAC.
    for (const QJsonObject& l : SkippedLines())
        EXPECT_TRUE(serials.contains(l.value(QStringLiteral("Mac")).toString() + l.value(QStringLiteral("Serial")).toString()))
            << QJsonDocument(l).toJson().toStdString();
    QFile record(RecordPath());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray bytes = record.readAll();
    EXPECT_FALSE(bytes.contains("Sekret-Pppoe-42"));
    EXPECT_FALSE(bytes.contains("Wifi-Key-98765"));
    EXPECT_FALSE(out.contains(QStringLiteral("Sekret-Pppoe-42")) || err.contains(QStringLiteral("Sekret-Pppoe-42")));
    ExpectCablesAsTheyWere();

    const ProcessRun summary = RunProcess(KmBin("kmctl"), {QStringLiteral("record"), RecordPath(), QStringLiteral("--json")});
    ASSERT_EQ(summary.status, 0) << summary.err.toStdString();
    const QJsonObject s = QJsonDocument::fromJson(summary.out).object();
    EXPECT_EQ(s.value(QStringLiteral("Terminals")).toInt(), 12);
    EXPECT_EQ(s.value(QStringLiteral("PerOutcome")).toObject().value(QStringLiteral("provisioned")).toInt(), 12);
}

// The next terminal comes while the one before is still in its configuration's last pause (as at real
// speed, where the simulator's idle time and swap are short beside the writer's pauses): the loop
// notices the link went down and up meanwhile and provisions the next one instead of waiting forever
// for the one that is already gone.
TEST_F(Provision, ATerminalSwappedBeforeTheConfigurationEndedIsNoticed)
{
    // Simulator and kmctl at one time scale, in the proportions of the bench: 1 s idle, 0.5 s down.
    const QString scale = QStringLiteral("0.1");
    StartTerminals(3, 1, 0.5, scale, 1);
    if (HasFatalFailure())
        return;
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, ProvisionArgs(true, scale, 1)));
    const bool all = WaitForLines(3, run, 60000);
    EXPECT_TRUE(SignalProcess(run, SIGINT)) << "the process had already ended";
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    ASSERT_TRUE(all) << err.toStdString();
    EXPECT_EQ(run.exitCode(), 130) << err.toStdString();
    QStringList serials;
    for (const QJsonObject& l : Lines()) {
        EXPECT_EQ(l.value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"))
            << QJsonDocument(l).toJson().toStdString();
        serials << l.value(QStringLiteral("Serial")).toString();
    }
    EXPECT_EQ(serials, (QStringList{QStringLiteral("VRNA00000100"), QStringLiteral("VRNA00000101"),
                                    QStringLiteral("VRNA00000102")}));
    ExpectCablesAsTheyWere();
}

// The choices a type does not take are skipped with the configuration's own warning, on the console once
// for the adapter rather than once for every terminal.
TEST_F(Provision, ChoicesTheTypeDoesNotTakeAreWarnedOncePerAdapter)
{
    StartTerminal(0, QStringLiteral("KMB-2"), 2,
                  {QStringLiteral("--swap-idle"), QStringLiteral("100"), QStringLiteral("--swap-pause"),
                   QStringLiteral("20"), QStringLiteral("--time-scale"), TimeScale});
    if (HasFatalFailure())
        return;
    QStringList args = ProvisionArgs(true, TimeScale, 0);
    args << QStringLiteral("--adapter") << QStringLiteral("kmpa0=KMB-2");
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, args));
    const bool all = WaitForLines(2, run, 60000);
    EXPECT_TRUE(SignalProcess(run, SIGINT)) << "the process had already ended";
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    ASSERT_TRUE(all) << err.toStdString();
    for (const QJsonObject& l : Lines())
        EXPECT_EQ(l.value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"))
            << QJsonDocument(l).toJson().toStdString();
    // The WiFi keys of the choices file: lines 3 to 6.
    for (const char* key : {":3: WifiOn ", ":4: Ssid ", ":5: WifiSecMode ", ":6: WifiKey "})
        EXPECT_EQ(err.count(QStringLiteral("kmpa0: ") + dir.filePath(QStringLiteral("choices.ini")) +
                            QString::fromLatin1(key)),
                  1)
            << key << "\n" << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Wifi-Key-98765")));
    ExpectCablesAsTheyWere();
}

// A terminal whose model name carries an escape sequence, a bell and a C1 control: the bench's console
// line shows them escaped, its record keeps the text itself, and kmctl record prints it escaped again.
TEST_F(Provision, ATerminalsControlCharactersReachTheConsoleEscaped)
{
    // Within Latin-1, as the simulator's page is served.
    const QString model = QStringLiteral("KMB-2 4W\x1b[2J\x07") + QChar(0x9b) + QStringLiteral("x");
    StartTerminal(0, QStringLiteral("KMB-2"), 2,
                  {QStringLiteral("--model"), model, QStringLiteral("--swap-idle"), QStringLiteral("100"),
                   QStringLiteral("--swap-pause"), QStringLiteral("20"), QStringLiteral("--time-scale"), TimeScale});
    if (HasFatalFailure())
        return;
    QStringList args = ProvisionArgs(false, TimeScale, 0);
    args << QStringLiteral("--adapter") << QStringLiteral("kmpa0=KMB-2");
    QProcess run;
    run.setProcessEnvironment(Env());
    run.start(QStringLiteral("ip"), lab->InPc(KmBin("kmctl"), args));
    ASSERT_TRUE(run.waitForStarted(5000));
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    ASSERT_EQ(Lines().size(), 1) << err.toStdString();
    EXPECT_EQ(Lines().first().value(QStringLiteral("Model")).toString(), model);
    const auto summary = RunProcess(KmBin("kmctl"), {QStringLiteral("record"), RecordPath()}, Env());
    for (const QString& text : {out, err, summary.Out(), summary.err})
        for (const QChar c : text)
            EXPECT_FALSE(c != QLatin1Char('\n') && PrintableText::IsHidden(c.unicode()))
                << "U+" << std::hex << int(c.unicode()) << " printed raw in " << text.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("KMB-2 4W\\x1b[2J\\x07\\u009bx"))) << out.toStdString();
    EXPECT_TRUE(summary.Out().contains(QStringLiteral("KMB-2 4W\\x1b[2J\\x07\\u009bx"))) << summary.Out().toStdString();
    ExpectCablesAsTheyWere();
}

// Killed while its cables are in their namespaces: the next run brings every cable back before its own
// work, and puts them back again at its end.
TEST_F(Provision, AKilledRunIsRestoredByTheNext)
{
    // No swap during the test: the next run must find each terminal where the killed one left it, not
    // lose one whose link goes down in the middle of its work.
    StartTerminals(3, 86400);
    if (HasFatalFailure())
        return;
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, ProvisionArgs(true)));
    ASSERT_TRUE(WaitForLines(1, run)) << run.readAllStandardError().toStdString();
    // "ip netns exec" replaced itself with kmctl: this is the program's own pid.
    EXPECT_TRUE(SignalProcess(run, SIGKILL)) << "the process had already ended";
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(Netns::Named(RunNamespaces(runs.last())).size(), int(std::size(Specs)));
    EXPECT_NE(lab->PcNetwork(), before);

    const ProcessRun next = RunProcess(QStringLiteral("ip"), lab->InPc(KmBin("kmctl"), ProvisionArgs(false)), Env(),
                                       {}, 240000);
    EXPECT_EQ(next.status, 0) << next.Out().toStdString() << next.err.toStdString();
    EXPECT_EQ(next.err.count(QStringLiteral(": возвращены адаптеры: ")), int(std::size(Specs)))
        << next.err.toStdString();
    EXPECT_EQ(next.err.count(QStringLiteral("восстановлены настройки, сохранённые")), int(std::size(Specs)))
        << next.err.toStdString();
    ExpectCablesAsTheyWere();
}

// A signal while the adapters are still moving (the first worker already started, the others maybe not
// yet): the moves under way end, and every cable comes back, none left in a namespace.
TEST_F(Provision, ASignalWhileTheAdaptersMoveBringsEveryCableBack)
{
    const struct
    {
        int servesLines; // the signal once this many adapters were told as moved
        int signal;
    } cases[] = {{1, SIGTERM}, {2, SIGINT}, {3, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.servesLines);
        QProcess run;
        ASSERT_NO_FATAL_FAILURE(StartRun(run, ProvisionArgs(true)));
        QString err;
        QElapsedTimer t;
        t.start();
        while (err.count(QStringLiteral(" обслуживает терминалы ")) < c.servesLines && t.elapsed() < 60000 &&
               run.state() != QProcess::NotRunning) {
            run.waitForReadyRead(20);
            err += QString::fromUtf8(run.readAllStandardError());
        }
        ASSERT_GE(err.count(QStringLiteral(" обслуживает терминалы ")), c.servesLines) << err.toStdString();
        EXPECT_TRUE(SignalProcess(run, c.signal)) << "the process had already ended";
        ASSERT_TRUE(run.waitForFinished(60000));
        err += QString::fromUtf8(run.readAllStandardError());
        EXPECT_EQ(run.exitCode(), 128 + c.signal) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("работа прервана сигналом %1.").arg(c.signal))) << err.toStdString();
        ExpectCablesAsTheyWere();
    }
}

// A terminal for which the choices hold nothing its type takes: recorded as the wizard records it, with
// no setting taken, not with the last warning of the configuration as its error.
TEST_F(Provision, NothingToWriteIsRecordedAsTheWizardRecordsIt)
{
    StartTerminal(0, QStringLiteral("KMB-2"), 2,
                  {QStringLiteral("--swap-idle"), QStringLiteral("86400"), QStringLiteral("--time-scale"), TimeScale});
    if (HasFatalFailure())
        return;
    QFile choices(dir.filePath(QStringLiteral("wifi-only.ini")));
    ASSERT_TRUE(choices.open(QIODevice::WriteOnly));
    choices.write("WifiOn=1\nSsid=bench-net\n");
    choices.close();
    QStringList args = ProvisionArgs(false, TimeScale, 0);
    args[args.indexOf(dir.filePath(QStringLiteral("choices.ini")))] = choices.fileName();
    args << QStringLiteral("--adapter") << QStringLiteral("kmpa0=KMB-2");
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, args));
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
    const QList<QJsonObject> lines = Lines();
    ASSERT_EQ(lines.size(), 1) << err.toStdString();
    EXPECT_EQ(lines[0].value(QStringLiteral("Outcome")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(lines[0].value(QStringLiteral("Error")).toString(), QStringLiteral("the terminal took no setting"));
    EXPECT_FALSE(lines[0].value(QStringLiteral("ConfigSaved")).toBool());
    const QJsonArray steps = lines[0].value(QStringLiteral("Steps")).toArray();
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last().toObject().value(QStringLiteral("Step")).toString(), QStringLiteral("configure"));
    EXPECT_EQ(steps.last().toObject().value(QStringLiteral("Detail")).toString(),
              QStringLiteral("the terminal took no setting"));
    ExpectCablesAsTheyWere();
}

// Ctrl-C at the console (the whole process group) at many moments while the four adapters move into
// their namespaces: every cable comes back whole, no namespace of the run is left, no record stays.
TEST_F(Provision, CtrlCWhileTheAdaptersMoveNeverLosesACable)
{
    for (int delayMs : {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 120, 150, 200}) {
        SCOPED_TRACE(delayMs);
        QProcess run;
        ASSERT_NO_FATAL_FAILURE(StartRun(run, ProvisionArgs(true), true));
        // The moment of the key press: real time on purpose, the moves run in real time.
        QThread::msleep(delayMs);
        ASSERT_EQ(::kill(-pid_t(runs.last()), SIGINT), 0);
        ASSERT_TRUE(run.waitForFinished(60000));
        const QString err = QString::fromUtf8(run.readAllStandardError());
        // A key pressed before kmctl could take the signal ends it before it changed anything.
        if (run.exitStatus() == QProcess::CrashExit)
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        else
            EXPECT_EQ(run.exitCode(), 130) << err.toStdString();
        ExpectCablesAsTheyWere();
        if (HasFailure())
            break;
    }
}

// A killed bench's adapters are not taken by a restore run in another network namespace: it refuses,
// naming the namespace they came from, and the restore where they came from brings them back.
TEST_F(Provision, ARestoreInAnotherNamespaceRefuses)
{
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, ProvisionArgs(true)));
    QString err;
    QElapsedTimer t;
    t.start();
    while (err.count(QStringLiteral(" обслуживает терминалы ")) < int(std::size(Specs)) && t.elapsed() < 60000 &&
           run.state() != QProcess::NotRunning) {
        run.waitForReadyRead(20);
        err += QString::fromUtf8(run.readAllStandardError());
    }
    ASSERT_EQ(err.count(QStringLiteral(" обслуживает терминалы ")), int(std::size(Specs))) << err.toStdString();
    EXPECT_TRUE(SignalProcess(run, SIGKILL));
    ASSERT_TRUE(run.waitForFinished(10000));

    // Another namespace of the test's own, where the test's lab removes it.
    const QString other = lab->pcNs.chopped(3) + QStringLiteral("-other");
    ASSERT_TRUE(Netns::Ip({QStringLiteral("netns"), QStringLiteral("add"), other}));
    QString records;
    for (const QFileInfo& f : QDir(dir.filePath(QStringLiteral("state"))).entryInfoList({QStringLiteral("adapter-*.json")}))
        records += Netns::ReadText(f.filePath());
    const QString where = Netns::Exec(other, {QStringLiteral("readlink"), QStringLiteral("/proc/self/ns/net")});
    const ProcessRun elsewhere = RunProcess(QStringLiteral("ip"), Netns::In(other, KmBin("kmctl"), {QStringLiteral("restore")}), Env());
    EXPECT_EQ(elsewhere.status, 1) << elsewhere.Out().toStdString() << where.toStdString() << records.toStdString();
    const QString said = elsewhere.Out() + elsewhere.err;
    EXPECT_TRUE(said.contains(QStringLiteral("взят из сетевого пространства имён net:["))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("; выполните kmctl restore там."))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("возвращены адаптеры"))) << said.toStdString();
    EXPECT_EQ(Netns::Exec(other, {QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("link")}).count(QStringLiteral("kmpa")), 0);
    EXPECT_EQ(Netns::Named(RunNamespaces(runs.last())).size(), int(std::size(Specs)));

    const ProcessRun home = RunProcess(QStringLiteral("ip"), lab->InPc(KmBin("kmctl"), {QStringLiteral("restore")}), Env());
    EXPECT_EQ(home.status, 0) << home.Out().toStdString() << home.err.toStdString();
    ExpectCablesAsTheyWere();
}

// Worker folders are private and new: a link planted under a name of the bench's form is never followed,
// a stale folder of a killed run is cleaned only where it is ours and private, and with --log each
// terminal's log is kept beside the bench's own, named by its adapter.
TEST_F(Provision, WorkerFoldersArePrivateAndALinkIsNeverFollowed)
{
    StartTerminals(2, 86400, 20, TimeScale, 1);
    if (HasFatalFailure())
        return;
    pid_t dead = 4000000;
    while (dead > 2 && (::kill(dead, 0) == 0 || errno != ESRCH))
        --dead;
    const QString tag = QStringLiteral("%1-%2").arg(getpid()).arg(QDateTime::currentMSecsSinceEpoch());
    const QString base = QDir::tempPath() + QStringLiteral("/kmctl-provision-%1-kmpa0-").arg(dead);
    const QString victim = dir.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim));
    QFile keep(victim + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();
    const QString link = base + QStringLiteral("link") + tag;
    ASSERT_TRUE(QFile::link(victim, link));
    const QString stale = base + QStringLiteral("stale") + tag;
    const QString open = base + QStringLiteral("open") + tag;
    for (const QString& folder : {stale, open}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(folder + QStringLiteral("/Log.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(stale).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));

    QStringList args = ProvisionArgs(false, TimeScale, 1);
    args << QStringLiteral("--log");
    QProcess run;
    run.setWorkingDirectory(work);
    ASSERT_NO_FATAL_FAILURE(StartRun(run, args));
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();

    EXPECT_TRUE(QFileInfo::exists(victim + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(open + QStringLiteral("/Log.txt")));
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("kmctl-provision-%1-*").arg(runs.last())}, QDir::AllEntries | QDir::System).isEmpty());
    QFile log(work + QStringLiteral("/Log-kmpa0.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << QDir(work).entryList().join(QLatin1Char(' ')).toStdString();
    const QByteArray text = log.readAll();
    EXPECT_GT(text.size(), 100);
    EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), text.size() / 2)
                     .contains(QStringLiteral("Sekret-Pppoe-42")));
    QFile::remove(link);
    QDir(open).removeRecursively();
    ExpectCablesAsTheyWere();
}

// --loop with boxes that were all given one serial number: each is another terminal (its MAC differs) and
// is provisioned with a line of its own; none is skipped as the one done before.
TEST_F(Provision, ASerialSeenBeforeWithAnotherMacIsAnotherTerminal)
{
    const QStringList firmwares = QString::fromLatin1(Specs[0].firmwares).split(QLatin1Char(','));
    StartTerminal(0, QString::fromLatin1(Specs[0].type), 3,
                  {QStringLiteral("--same-serial"), QStringLiteral("--firmware"), firmwares.first(),
                   QStringLiteral("--swap-idle"), QStringLiteral("100"), QStringLiteral("--swap-pause"),
                   QStringLiteral("20"), QStringLiteral("--time-scale"), TimeScale});
    if (HasFatalFailure())
        return;
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, ProvisionArgs(true, TimeScale, 1)));
    const bool all = WaitForLines(3, run, 120000);
    EXPECT_TRUE(SignalProcess(run, SIGINT)) << "the process had already ended";
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    ASSERT_TRUE(all) << err.toStdString();
    QSet<QString> macs;
    for (const QJsonObject& l : Lines()) {
        EXPECT_EQ(l.value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"))
            << QJsonDocument(l).toJson().toStdString();
        EXPECT_EQ(l.value(QStringLiteral("Serial")).toString(), QString::fromLatin1(Specs[0].serialBase));
        macs << l.value(QStringLiteral("Mac")).toString();
    }
    EXPECT_EQ(macs.size(), 3);
    ExpectCablesAsTheyWere();
}

// How many running processes have a command line that holds every one of `pieces`.
int ProcessesWith(const QList<QByteArray>& pieces)
{
    int count = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.read(65536);
        bool all = true;
        for (const QByteArray& p : pieces)
            all = all && line.contains(p);
        count += all;
    }
    return count;
}

// Ctrl-C at the console while two terminals are being configured: the key reaches the bench, its workers
// and their configure verbs at once, and whichever saw it first, both terminals are "interrupted".
TEST_F(Provision, CtrlCDuringTheConfigurationIsInterruptedWhicheverProcessSawItFirst)
{
    const QString scale = QStringLiteral("0.1");
    StartTerminals(2, 86400, 20, scale, 2);
    if (HasFatalFailure())
        return;
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, ProvisionArgs(true, scale, 2), true));
    const QByteArray choices = QFile::encodeName(dir.filePath(QStringLiteral("choices.ini")));
    QElapsedTimer t;
    t.start();
    int configuring = 0;
    while (t.elapsed() < 60000 && run.state() != QProcess::NotRunning) {
        // The verbs of both workers: "kmctl configure ... --choices FILE".
        configuring = ProcessesWith({QByteArray("\0configure\0", 11), choices});
        if (configuring == 2)
            break;
        QThread::msleep(2);
    }
    ASSERT_EQ(configuring, 2) << run.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(-pid_t(runs.last()), SIGINT), 0);
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 130) << err.toStdString();
    const QList<QJsonObject> lines = Lines();
    ASSERT_EQ(lines.size(), 2) << err.toStdString();
    for (const QJsonObject& l : lines)
        EXPECT_EQ(l.value(QStringLiteral("Outcome")).toString(), QStringLiteral("interrupted"))
            << QJsonDocument(l).toJson().toStdString();
    ExpectCablesAsTheyWere();
}

// Wrong usage is refused before any adapter is touched.
TEST_F(Provision, RefusedBeforeAnythingIsTouched)
{
    const struct
    {
        const char* what;
        QStringList args;
    } cases[] = {
        {"an adapter named twice", {QStringLiteral("--adapter"), QStringLiteral("kmpa0"), QStringLiteral("--adapter"),
                                    QStringLiteral("kmpa0")}},
        {"an unknown type", {QStringLiteral("--adapter"), QStringLiteral("kmpa0=KMC-9")}},
        {"no such adapter", {QStringLiteral("--adapter"), QStringLiteral("kmnone9")}},
        {"a record that is a folder", {QStringLiteral("--adapter"), QStringLiteral("kmpa0"), QStringLiteral("--record"),
                                       dir.path()}},
        {"a record that is a kernel file", {QStringLiteral("--adapter"), QStringLiteral("kmpa0"),
                                            QStringLiteral("--record"), QStringLiteral("/proc/self/mem")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessRun r = RunProcess(
            QStringLiteral("ip"),
            lab->InPc(KmBin("kmctl"), QStringList{QStringLiteral("provision"), QStringLiteral("--type"),
                                                  QStringLiteral("KMB-RG"), QStringLiteral("--choices"),
                                                  dir.filePath(QStringLiteral("choices.ini"))} +
                                          c.args),
            Env());
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        EXPECT_EQ(lab->PcNetwork(), before);
    }
}

// The record cannot take the terminal's line (the disk is full; here a file-size limit on the run, just
// above the record's length, with SIGXFSZ ignored as a shell would): the record keeps its old bytes,
// the terminal's console line and the exit status say the line is missing.
TEST_F(Provision, ARecordThatCannotTakeTheLineFailsTheRun)
{
    StartTerminals(2, 100, 20, TimeScale, 1);
    if (HasFatalFailure())
        return;
    QByteArray old;
    while (old.size() < 2 * 1024 * 1024)
        old += "{\"Adapter\":\"old\",\"Outcome\":\"provisioned\",\"Started\":\"2026-03-01T10:00:00.000Z\"}\n";
    {
        QFile record(RecordPath());
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        ASSERT_EQ(record.write(old), old.size());
    }
    const rlim_t limit = rlim_t(old.size() + 64); // part of a line fits, never all of it
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "console");
        QProcess run;
        run.setProcessEnvironment(Env());
        run.setChildProcessModifier([limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit l{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &l);
        });
        QStringList args = ProvisionArgs(false, TimeScale, 1);
        if (json)
            args << QStringLiteral("--json");
        run.start(QStringLiteral("ip"), lab->InPc(KmBin("kmctl"), args));
        ASSERT_TRUE(run.waitForStarted(5000));
        ASSERT_TRUE(run.waitForFinished(240000));
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        const QString err = QString::fromUtf8(run.readAllStandardError());
        EXPECT_EQ(run.exitCode(), 1) << out.toStdString() << err.toStdString();
        if (json) {
            const QJsonObject line = QJsonDocument::fromJson(out.trimmed().toUtf8()).object();
            EXPECT_EQ(line.value(QStringLiteral("Adapter")).toString(), QStringLiteral("kmpa0")) << out.toStdString();
            EXPECT_TRUE(line.value(QStringLiteral("RecordError")).toString().startsWith(RecordPath()))
                << out.toStdString();
        } else {
            EXPECT_TRUE(out.contains(QStringLiteral("kmpa0: ")) && out.contains(QStringLiteral("; запись не сохранена: ")))
                << out.toStdString();
        }
        EXPECT_TRUE(err.contains(QStringLiteral("kmpa0: запись не сохранена: ") + RecordPath())) << err.toStdString();
        QFile record(RecordPath());
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        EXPECT_TRUE(record.readAll() == old) << "the record was left with more or less than it had";
    }
    ExpectCablesAsTheyWere();
}

// A run with an update on a KMA-RG:rev.B: the console says, per cable, each step as it starts and the
// long waits with what they wait for and the time left, paced (a countdown line every ten seconds of
// program time at most), in Russian; the cable's restore lines at the end name it.
TEST_F(Provision, ARunWithAnUpdateSaysEachStepAndTheTimeLeftInItsWaits)
{
    // A rev.B that is offered the update, and a KMA-RG whose firmware needs none but whose configuration
    // ends with the terminal's reboot wait.
    const QString scale = QStringLiteral("0.02");
    const struct
    {
        const char* pcIf;
        const char* start;
        const char* type;
        const char* firmware;
    } cables[] = {{"kmpa5", "10.7.5.10/24", "KMA-RG:rev.B", "3.13.5.0"}, {"kmpa6", "10.7.6.10/24", "KMA-RG", "6.1.1"}};
    int index = 5;
    for (const auto& c : cables) {
        QString why;
        ASSERT_TRUE(lab->AddCable(QString::fromLatin1(c.pcIf), QString::fromLatin1(c.start), QString(),
                                  QStringLiteral("lan1"), QStringLiteral("192.168.0.1/24"), why))
            << why.toStdString();
        auto sim = std::make_unique<QProcess>();
        sim->setProcessChannelMode(QProcess::MergedChannels);
        sim->start(QStringLiteral("ip"),
                   lab->InTerminal(index++, KmBin("kmsim"),
                                   {QStringLiteral("--type"), QString::fromLatin1(c.type), QStringLiteral("--address"),
                                    QStringLiteral("192.168.0.1"), QStringLiteral("--port"), QStringLiteral("80"),
                                    QStringLiteral("--telnet-port"), QStringLiteral("23"), QStringLiteral("--firmware"),
                                    QString::fromLatin1(c.firmware), QStringLiteral("--time-scale"), scale}));
        ASSERT_TRUE(sim->waitForStarted(5000));
        QString banner;
        while (!banner.contains(QStringLiteral("listening")) && sim->waitForReadyRead(20000))
            banner += QString::fromUtf8(sim->readAll());
        ASSERT_TRUE(banner.contains(QStringLiteral("listening"))) << banner.toStdString();
        sims.push_back(std::move(sim));
    }
    // The two cables are the test's own: they are to come back as they are now.
    before = lab->PcNetwork();
    FirmwareFolder firmware;

    QStringList args{QStringLiteral("provision"),
                     QStringLiteral("--type"),
                     QStringLiteral("KMA-RG:rev.B"),
                     QStringLiteral("--choices"),
                     dir.filePath(QStringLiteral("choices.ini")),
                     QStringLiteral("--record"),
                     RecordPath(),
                     QStringLiteral("--time-scale"),
                     scale,
                     QStringLiteral("--adapter"),
                     QStringLiteral("kmpa5"),
                     QStringLiteral("--adapter"),
                     QStringLiteral("kmpa6=KMA-RG"),
                     QStringLiteral("--update"),
                     QStringLiteral("--firmware-dir"),
                     firmware.dir.path()};
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(StartRun(run, args));
    ASSERT_TRUE(run.waitForFinished(180000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    const std::string said = out.toStdString() + err.toStdString();
    ASSERT_EQ(Lines().size(), 2) << said;
    for (const QJsonObject& l : Lines()) {
        EXPECT_EQ(l.value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned")) << said;
        if (l.value(QStringLiteral("Adapter")).toString() == QLatin1String("kmpa5")) {
            EXPECT_EQ(l.value(QStringLiteral("FwAfter")).toString(), QStringLiteral("3.14.2.22")) << said;
        }
    }
    const auto of = [&err](const char* adapter) {
        QStringList lines;
        const QString prefix = QString::fromLatin1(adapter) + QStringLiteral(": ");
        for (const QString& l : err.split(QLatin1Char('\n')))
            if (l.startsWith(prefix))
                lines << l.mid(prefix.size());
        return lines;
    };
    const QStringList updated = of("kmpa5");
    const QStringList rebooted = of("kmpa6");
    // Each step as it starts, in order, on each cable's own lines.
    const auto stepsInOrder = [&said](const QStringList& lines, const QStringList& starts) {
        qsizetype at = -1;
        for (const QString& s : starts) {
            const qsizetype next = lines.indexOf(s, at + 1);
            EXPECT_GT(next, at) << s.toStdString() << "\n" << said;
            at = next;
        }
        return at;
    };
    const qsizetype configured =
        stepsInOrder(updated, {QStringLiteral("терминал опознаётся"), QStringLiteral("ПО терминала обновляется"),
                               QStringLiteral("в терминал записываются настройки")});
    stepsInOrder(rebooted,
                 {QStringLiteral("терминал опознаётся"), QStringLiteral("в терминал записываются настройки")});
    EXPECT_FALSE(rebooted.contains(QStringLiteral("ПО терминала обновляется"))) << said;
    // The update's stages, each told, in order (a stage's first line may come with its first status).
    QStringList stages;
    for (const QString& l : updated.filter(QStringLiteral("обновление ПО: Шаг ")))
        if (const QString stage = l.section(QStringLiteral("; "), 0, 0); stages.isEmpty() || stages.last() != stage)
            stages << stage;
    EXPECT_EQ(stages, (QStringList{QStringLiteral("обновление ПО: Шаг 1 из 3: Подключение по Telnet"),
                                   QStringLiteral("обновление ПО: Шаг 2 из 3: Загрузка и запись ПО"),
                                   QStringLiteral("обновление ПО: Шаг 3 из 3: Перезапуск устройства")}))
        << said;
    // The long waits: what is waited for and the time left, at most one line per ten seconds of the wait.
    const auto countdown = [&said](const QStringList& lines, const QString& wait) {
        QList<int> lefts;
        for (const QString& l : lines.filter(wait)) {
            const QString left = l.section(QStringLiteral("осталось "), 1);
            if (left.isEmpty())
                continue;
            const int minutes =
                left.contains(QStringLiteral(" мин ")) ? left.section(QLatin1Char(' '), 0, 0).toInt() : 0;
            lefts << minutes * 60 + left.section(QLatin1Char(' '), -2, -2).toInt();
        }
        // The pace is kept on the worker's clock; the worker looks for the child's reports every 20 to 40 ms
        // of real time, up to two seconds of program time at this scale, so a report it prints may be that
        // much older. Unpaced, the lines would be a second apart.
        for (qsizetype i = 1; i < lefts.size(); ++i)
            EXPECT_GE(lefts[i - 1] - lefts[i], 6) << "countdown lines closer than the pace allows\n" << said;
        return lefts;
    };
    const QList<int> restart = countdown(updated, QStringLiteral("обновление ПО: Шаг 3 из 3: Перезапуск устройства;"));
    EXPECT_GE(restart.size(), 3) << said;
    EXPECT_LE(restart.size(), 14) << said;
    const QList<int> reboot = countdown(
        rebooted, QStringLiteral("запись настроек: Перезагрузка; Ожидание перезагрузки терминала; осталось "));
    ASSERT_GE(reboot.size(), 3) << said;
    EXPECT_EQ(reboot.first(), 91) << said;
    EXPECT_LE(reboot.size(), 11) << said;
    // The restore blocks at the end name their cable on every line.
    for (const QStringList* lines : {&updated, &rebooted}) {
        const qsizetype restore = lines->lastIndexOf(QStringLiteral("Восстановление настроек вашей карты"));
        EXPECT_GT(restore, lines == &updated ? configured : 0) << said;
        EXPECT_TRUE(lines->mid(restore).contains(QStringLiteral("Сетевые настройки: Восстановлены"))) << said;
    }
    for (const QString& l : err.split(QLatin1Char('\n')))
        EXPECT_FALSE(l.startsWith(QStringLiteral("Сетевые настройки")) ||
                     l.startsWith(QStringLiteral("DNS настройки")) || l.startsWith(QStringLiteral("Восстановление")))
            << "a restore line without its adapter: " << l.toStdString();
    ExpectCablesAsTheyWere();
}

} // namespace
