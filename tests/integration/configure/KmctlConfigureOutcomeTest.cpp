#include "ConfigureRig.h"
#include "SignalProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QJsonObject Json(const ProcessRun& run)
{
    return QJsonDocument::fromJson(run.out).object();
}

QString AreaOutcome(const QJsonObject& o, const char* area)
{
    return o.value(QStringLiteral("Areas")).toObject().value(QLatin1String(area)).toObject().value(
        QStringLiteral("Outcome")).toString();
}

// The steps of one area as "REQUEST OUTCOME".
QStringList Steps(const QJsonObject& o, const char* area)
{
    QStringList out;
    for (const auto& v : o.value(QStringLiteral("Steps")).toArray()) {
        const QJsonObject s = v.toObject();
        if (s.value(QStringLiteral("Area")).toString() == QLatin1String(area))
            out << s.value(QStringLiteral("Request")).toString() + u' ' + s.value(QStringLiteral("Outcome")).toString();
    }
    return out;
}

QJsonObject Faults(const QJsonObject& faults, const QJsonObject& more = {})
{
    QJsonObject o = more;
    o.insert(QStringLiteral("faults"), faults);
    return o;
}

bool JournalHas(const SimRunner& sim, const QString& piece)
{
    for (const QString& t : sim.JournalTargets())
        if (t.contains(piece))
            return true;
    return false;
}

// A key page that breaks, answered by a terminal that refuses a missing key with 200 and an error page: the
// write is not sent, its step fails, the run exits 1 and does not claim the area.
TEST(KmctlConfigureOutcome, AKeyThatCouldNotBeReadIsNotSent)
{
    Rig rig(QStringLiteral("KMB-RG"), QString(),
            Faults({{QStringLiteral("wlcfg.html"), QStringLiteral("drop")}},
                   {{QStringLiteral("session_key_refusal"), 200}}));
    const ProcessRun run = rig.Run({QStringLiteral("--json")});
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    const QJsonObject o = Json(run);
    EXPECT_EQ(AreaOutcome(o, "WiFi"), QStringLiteral("failed"));
    EXPECT_EQ(Steps(o, "WiFi"), (QStringList{QStringLiteral("GET /wlcfg.wl failed"),
                                              QStringLiteral("GET /wlsecurity.wl done")}));
    EXPECT_FALSE(JournalHas(*rig.sim, QStringLiteral("/wlcfg.wl"))) << "no write without its key";
    EXPECT_TRUE(JournalHas(*rig.sim, QStringLiteral("/wlsecurity.wl")));
    EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
    EXPECT_TRUE(o.value(QStringLiteral("Error")).toString().contains(QStringLiteral("/wlcfg.wl")));
}

// A terminal that answers each write late but inside the request's time-out: the writer's sequence
// stops at its budget (from --budget or KM_CONFIGURE_BUDGET) with its own words and exit 1, the writes not
// reached skipped, instead of running for as long as its requests add up to.
TEST(KmctlConfigureOutcome, TheWritersBudgetEndsASequenceOfLateAnswers)
{
    // 1000 s of the simulator's time are 1 s: four writes take 4 s without a budget.
    const QJsonObject late{{QStringLiteral("kind"), QStringLiteral("delay")}, {QStringLiteral("seconds"), 1000}};
    for (const bool fromEnvironment : {false, true}) {
        SCOPED_TRACE(fromEnvironment ? "KM_CONFIGURE_BUDGET" : "--budget");
        Rig rig(QStringLiteral("KMB-RG"), QString(),
                Faults({{QStringLiteral("pppsettings/set/"), late},
                        {QStringLiteral("scvrtsrv.cmd"), late},
                        {QStringLiteral("wlcfg.wl"), late},
                        {QStringLiteral("wlsecurity.wl"), late}}));
        QProcessEnvironment env = rig.Environment();
        QStringList extra{QStringLiteral("--json")};
        if (fromEnvironment)
            env.insert(QStringLiteral("KM_CONFIGURE_BUDGET"), QStringLiteral("1.5"));
        else
            extra << QStringLiteral("--budget") << QStringLiteral("1.5");
        QElapsedTimer took;
        took.start();
        const ProcessRun run = RunProcess(KmBin("kmctl"), rig.Arguments(extra), env, rig.dir.path());
        EXPECT_LT(took.elapsed(), 3500);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        const QJsonObject o = Json(run);
        EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
        EXPECT_TRUE(o.value(QStringLiteral("Error"))
                        .toString()
                        .contains(QStringLiteral("запись остановлена: она длилась дольше отведённых 1.5 с (--budget)")))
            << run.out.constData();
        EXPECT_NE(AreaOutcome(o, "WiFi"), QStringLiteral("ok")) << run.out.constData();
        EXPECT_FALSE(JournalHas(*rig.sim, QStringLiteral("/wlsecurity.wl"))) << "no write after the budget";
    }
    // Refused before anything is sent.
    Rig rig(QStringLiteral("KMB-RG"));
    for (const char* bad : {"0", "-1", "x", "nan", "1e9"}) {
        SCOPED_TRACE(bad);
        const ProcessRun run = rig.Run({QStringLiteral("--budget"), QString::fromLatin1(bad)});
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("для --budget нужно число секунд больше 0")));
    }
    EXPECT_TRUE(rig.sim->Journal().isEmpty());
}

// A failed first step followed by a good one in the same row: the row draws "ok", the run says failed.
TEST(KmctlConfigureOutcome, AFailedStepHiddenByTheRowsLastIconFailsTheRun)
{
    struct Case
    {
        const char* type;
        const char* page;
        const char* area;
        const char* failedStep;
    };
    const Case cases[] = {
        {"KMB-RG", "wlcfg.wl", "WiFi", "GET /wlcfg.wl failed"},
        {"KMA-RG", "cgi-bin/webif/user/network-nat.sh", "FileSharing", "POST /cgi-bin/webif/user/network-nat.sh failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Rig rig(QString::fromLatin1(c.type), QString(),
                Faults({{QString::fromLatin1(c.page),
                         QJsonObject{{QStringLiteral("kind"), QStringLiteral("drop")}, {QStringLiteral("times"), 1}}}}));
        const ProcessRun run = rig.Run({QStringLiteral("--json")});
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        const QJsonObject o = Json(run);
        EXPECT_EQ(o.value(QStringLiteral("Debug")).toObject().value(QStringLiteral("Rows")).toObject().value(
                      QLatin1String(c.area)).toString(),
                  QStringLiteral("ok"))
            << "the row as the wizard draws it";
        EXPECT_EQ(AreaOutcome(o, c.area), QStringLiteral("failed"));
        EXPECT_EQ(Steps(o, c.area).value(0), QLatin1String(c.failedStep));
    }
}

// Every write failing: nothing claimed, exit 1.
TEST(KmctlConfigureOutcome, EveryWriteFailingIsNoWrittenConfiguration)
{
    Rig rig(QStringLiteral("KMB-2"), QString(),
            Faults({{QStringLiteral("pppsettings/set/"), QStringLiteral("drop")},
                    {QStringLiteral("scvrtsrv.cmd"), QStringLiteral("drop")}}));
    const ProcessRun run = rig.Run({QStringLiteral("--json")});
    EXPECT_EQ(run.status, 1);
    const QJsonObject o = Json(run);
    EXPECT_FALSE(o.value(QStringLiteral("ConfigSaved")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(AreaOutcome(o, "Internet"), QStringLiteral("failed"));
    EXPECT_EQ(AreaOutcome(o, "FileSharing"), QStringLiteral("failed"));
}

// What the file does not speak of is left as the terminal has it: no placeholder login, no DC++ rule to
// the PC.
TEST(KmctlConfigureOutcome, AnAreaTheFileLeavesOutIsNotWritten)
{
    Rig rig(QStringLiteral("KMB-RG"));
    rig.WriteChoices("TorrentPortMin=6881\nTorrentPortMax=6889\n");
    const ProcessRun run = rig.Run({QStringLiteral("--json")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString() << run.out.constData();
    const QJsonObject o = Json(run);
    for (const char* area : {"Internet", "Phones", "WiFi"}) {
        EXPECT_EQ(AreaOutcome(o, area), QStringLiteral("skipped")) << area;
        EXPECT_TRUE(Steps(o, area).value(0).startsWith(QStringLiteral(" skipped"))) << area;
    }
    EXPECT_FALSE(JournalHas(*rig.sim, QStringLiteral("/pppsettings/set/")));
    EXPECT_FALSE(JournalHas(*rig.sim, QStringLiteral("/wlcfg.wl")));
    EXPECT_FALSE(JournalHas(*rig.sim, QStringLiteral("/wlsecurity.wl")));
    EXPECT_FALSE(JournalHas(*rig.sim, QStringLiteral("/sipsettings/set/")));
    EXPECT_EQ(Steps(o, "FileSharing"), QStringList{QStringLiteral("GET /scvrtsrv.cmd done")}) << "uTorrent only";
    EXPECT_EQ(rig.sim->State().value(QStringLiteral("forwarding")).toArray().size(), 1);
    EXPECT_TRUE(o.value(QStringLiteral("ConfigSaved")).toBool());
}

// Refused before anything is sent: not a single request reaches the terminal, one JSON object says why.
TEST(KmctlConfigureOutcome, ChoicesTheTerminalCannotTakeAreRefusedBeforeAnyRequest)
{
    struct Case
    {
        const char* type;
        QByteArray text;
        const char* reason;
    };
    const Case cases[] = {
        {"KMA-RG", "PppoeLogin=user пробел\nPppoePass=x\n", "Latin-1"},
        {"KMB-RG", "WifiOn=1\nSsid=\nWifiSecMode=3\nWifiKey=12345678\n", "Ssid"},
        {"KMB-RG", "# only comments\n", "нечего записывать"},
        {"KMB-RG", QByteArray("PppoeLogin=a\x1b]0;x\x07\n"), "управляющий"},
        {"KMB-RG", "PppoePass=" + QByteArray(65, 'p') + "\n", "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Rig rig(QString::fromLatin1(c.type));
        rig.WriteChoices(c.text);
        const ProcessRun run = rig.Run({QStringLiteral("--json")});
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_TRUE(rig.sim->Journal().isEmpty()) << rig.sim->JournalTargets().join(u' ').toStdString();
        const QJsonObject o = Json(run);
        EXPECT_TRUE(o.value(QStringLiteral("Error")).toString().contains(QString::fromUtf8(c.reason)))
            << run.out.constData();
        EXPECT_EQ(run.out.count('\n'), 1) << "one JSON object";
    }
    // Not a regular file: refused at once, without hanging.
    Rig rig(QStringLiteral("KMB-RG"));
    QElapsedTimer t;
    t.start();
    const ProcessRun zero =
        RunProcess(KmBin("kmctl"),
                   {QStringLiteral("configure"), QStringLiteral("--type"), QStringLiteral("KMB-RG"),
                    QStringLiteral("--address"), rig.sim->Address(), QStringLiteral("--choices"),
                    QStringLiteral("/dev/zero"), QStringLiteral("--json")},
                   rig.Environment(), rig.dir.path(), 20000);
    EXPECT_EQ(zero.status, 2) << zero.err.toStdString();
    EXPECT_TRUE(Json(zero).value(QStringLiteral("Error")).toString().contains(QStringLiteral("не обычный файл")));
    EXPECT_TRUE(rig.sim->Journal().isEmpty());
}

// Every outcome of configure and identify with --json is one JSON object on standard output, with Error
// when it failed.
TEST(KmctlConfigureOutcome, OneJsonObjectOnEveryOutcome)
{
    Rig rig(QStringLiteral("KMB-RG"));
    const QString address = rig.sim->Address();
    const QString choices = rig.dir.filePath(QStringLiteral("choices.txt"));
    struct Case
    {
        QStringList arguments;
        int status;
    };
    const Case cases[] = {
        {{QStringLiteral("configure"), QStringLiteral("--type"), QStringLiteral("KMB-RG")}, 2},
        {{QStringLiteral("configure"), QStringLiteral("--type"), QStringLiteral("KMX"), QStringLiteral("--choices"),
          choices},
         2},
        {{QStringLiteral("configure"), QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--choices"),
          rig.dir.filePath(QStringLiteral("missing.txt"))},
         2},
        {{QStringLiteral("configure"), QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"),
          QStringLiteral("127.0.0.1"), QStringLiteral("--choices"), choices, QStringLiteral("--time-scale"),
          QStringLiteral("0.001")},
         1}, // nothing answers there
        {{QStringLiteral("configure"), QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--choices"),
          choices, QStringLiteral("--time-scale"), QStringLiteral("nan")},
         2},
        {{QStringLiteral("configure"), QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--choices"),
          choices, QStringLiteral("--adapter"), QStringLiteral("nosuch0")},
         2},
        {{QStringLiteral("identify"), QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--budget"),
          QStringLiteral("x")},
         2},
        {{QStringLiteral("identify"), QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"),
          QStringLiteral("127.0.0.1"), QStringLiteral("--time-scale"), QStringLiteral("0.001")},
         1},
        {{QStringLiteral("identify"), QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--update-mode")},
         2},
    };
    QProcessEnvironment env = rig.Environment();
    env.insert(QStringLiteral("KM_HTTP_PORT"), QStringLiteral("9")); // discard: nothing listens on loopback
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ProcessRun run = RunProcess(KmBin("kmctl"), c.arguments + QStringList{QStringLiteral("--json")}, env,
                                          rig.dir.path(), 30000);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_EQ(run.out.count('\n'), 1) << run.out.constData();
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(run.out, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.constData();
        EXPECT_FALSE(o.value(QStringLiteral("Error")).toString().isEmpty()) << run.out.constData();
        QJsonObject outside = o;
        outside.remove(QStringLiteral("Debug"));
        const QByteArray rest = QJsonDocument(outside).toJson();
        EXPECT_FALSE(rest.contains("SaveConfigHandler") || rest.contains("CheckServiceAllow") ||
                     rest.contains("AttText"))
            << "internal names only under Debug";
    }
}

// A kmctl configure started in the background, for the signal tests.
struct Running
{
    explicit Running(Rig& rig, const QStringList& extra, const QString& scale)
    {
        process.setProcessEnvironment(rig.Environment());
        process.setWorkingDirectory(rig.dir.path());
        process.start(KmBin("kmctl"), rig.Arguments(extra + QStringList{QStringLiteral("--json")}, scale));
        process.closeWriteChannel();
    }
    // Waits, serving nothing but the clock, until the journal holds the piece.
    static bool WaitFor(const SimRunner& sim, const QString& piece)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (JournalHas(sim, piece))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    QProcess process;
};

// Ctrl-C or SIGTERM in the middle of the writes or of the reboot wait: the run stops at once, no request
// after the signal, exit status 130 and one JSON object that says so.
TEST(KmctlConfigureOutcome, ASignalStopsTheWritesAndTheRebootWait)
{
    struct Case
    {
        const char* name;
        const char* type;
        QJsonObject scenario;
        const char* waitFor; // the last request before the signal
        const char* scale;
        int signal;
    };
    const Case cases[] = {
        {"during a write", "KMB-RG", Faults({{QStringLiteral("pppsettings/set/"), QStringLiteral("stall")}}),
         "/pppsettings/set/", "0.01", SIGINT},
        {"during the reboot wait", "KMA-RG", {}, "/cgi-bin/webif/user/reboot.sh", "0.2", SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(QString::fromLatin1(c.type), QString(), c.scenario);
        Running k(rig, {}, QString::fromLatin1(c.scale));
        ASSERT_TRUE(k.process.waitForStarted(5000));
        ASSERT_TRUE(Running::WaitFor(*rig.sim, QString::fromLatin1(c.waitFor)))
            << rig.sim->JournalTargets().join(u' ').toStdString();
        const qsizetype before = rig.sim->Journal().size();
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(SignalProcess(k.process, c.signal)) << "the process had already ended";
        ASSERT_TRUE(k.process.waitForFinished(15000));
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_EQ(k.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(k.process.exitCode(), 130) << k.process.readAllStandardError().toStdString();
        QThread::msleep(200);
        EXPECT_EQ(rig.sim->Journal().size(), before) << rig.sim->JournalTargets().join(u' ').toStdString();
        const QByteArray out = k.process.readAllStandardOutput();
        EXPECT_EQ(out.count('\n'), 1) << out.constData();
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("interrupted")) << out.constData();
        EXPECT_FALSE(o.value(QStringLiteral("ConfigSaved")).toBool());
    }
}

// A terminal whose own model names another type: reported, and nothing is written unless the user says
// to go on; what the writer sends then is the chosen type's.
TEST(KmctlConfigureOutcome, ATerminalOfAnotherTypeIsRefusedUnlessAccepted)
{
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "--accept-model" : "refused");
        Rig rig(QStringLiteral("KMB-2"), QString(), QJsonObject{{QStringLiteral("model"), QStringLiteral("KMB-RG 7702W")}});
        const ProcessRun run =
            rig.Run(accept ? QStringList{QStringLiteral("--json"), QStringLiteral("--accept-model")}
                           : QStringList{QStringLiteral("--json")});
        const QJsonObject o = Json(run);
        const QJsonArray warnings = o.value(QStringLiteral("Warnings")).toArray();
        ASSERT_EQ(warnings.size(), 1) << run.out.constData();
        EXPECT_TRUE(warnings[0].toString().contains(QStringLiteral("KMB-RG 7702W")));
        EXPECT_TRUE(run.err.contains(QStringLiteral("kmctl configure: ") + warnings[0].toString()))
            << run.err.toStdString();
        EXPECT_EQ(run.status, accept ? 0 : 1) << run.err.toStdString();
        EXPECT_EQ(o.value(QStringLiteral("Result")).toString(),
                  accept ? QStringLiteral("written") : QStringLiteral("failed"));
        if (!accept) {
            EXPECT_TRUE(o.value(QStringLiteral("Error")).toString().contains(QStringLiteral("--accept-model")));
            EXPECT_TRUE(o.value(QStringLiteral("Steps")).toArray().isEmpty());
            for (const QJsonObject& entry : rig.sim->Journal())
                EXPECT_EQ(entry.value(QStringLiteral("method")).toString(), QStringLiteral("GET"))
                    << "nothing but the reads of identification";
        }
    }
    // A terminal of the chosen type says nothing of the kind.
    Rig rig(QStringLiteral("KMB-2"));
    const QJsonObject o = Json(rig.Run({QStringLiteral("--json")}));
    EXPECT_FALSE(o.contains(QStringLiteral("Warnings")));
}

// Probes that stall end at identification's budget, in configure as in identify.
TEST(KmctlConfigureOutcome, TheIdentificationBudgetEndsStallingProbes)
{
    Rig rig(QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102"), Faults({{QStringLiteral("main.html"), QStringLiteral("stall")}}));
    QProcessEnvironment env = rig.Environment();
    env.insert(QStringLiteral("KM_IDENTIFY_BUDGET"), QStringLiteral("1.5"));
    const ProcessRun run = RunProcess(KmBin("kmctl"), rig.Arguments({QStringLiteral("--json")}), env, rig.dir.path());
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    const QJsonObject o = Json(run);
    EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
    EXPECT_TRUE(o.value(QStringLiteral("Error")).toString().contains(
        QStringLiteral("Терминал не отвечает: Терминал не ответил полностью за 1.5 с.")))
        << run.out.constData();
    EXPECT_TRUE(o.value(QStringLiteral("Steps")).toArray().isEmpty()) << "nothing is written after it";
}

} // namespace

namespace {

QJsonObject HandedOver(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// The outcome a program that runs kmctl reads: the one JSON object in the file KMCTL_OUTCOME names, with or
// without --json, the same as --json prints; a refusal leaves its error there; a link planted at the name is
// never written through.
TEST(KmctlConfigureOutcome, TheOutcomeIsHandedOverInItsFile)
{
    Rig rig(QStringLiteral("KMB-RG"));
    const QString path = rig.dir.filePath(QStringLiteral("outcome.json"));
    QProcessEnvironment env = rig.Environment();
    env.insert(QStringLiteral("KMCTL_OUTCOME"), path);

    const ProcessRun json = RunProcess(KmBin("kmctl"), rig.Arguments({QStringLiteral("--json")}), env, rig.dir.path());
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    EXPECT_EQ(HandedOver(path), Json(json));
    EXPECT_EQ(HandedOver(path).value(QStringLiteral("Result")).toString(), QStringLiteral("written"));

    // A link planted at the name, to a file of someone else's: not written through.
    const QString victim = rig.dir.filePath(QStringLiteral("victim.txt"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(victim, path));
    const ProcessRun linked = RunProcess(KmBin("kmctl"), rig.Arguments({}), env, rig.dir.path());
    ASSERT_EQ(linked.status, 0) << linked.err.toStdString();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep"));
    v.close();
    ASSERT_TRUE(QFile::remove(path));

    // Without --json.
    const ProcessRun plain = RunProcess(KmBin("kmctl"), rig.Arguments({}), env, rig.dir.path());
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_EQ(HandedOver(path).value(QStringLiteral("Result")).toString(), QStringLiteral("written"));

    // Nothing for the type to take (a KMB-2 has no WiFi): exit 3 and the verdict's own word.
    Rig kmb2(QStringLiteral("KMB-2"));
    kmb2.WriteChoices("WifiOn=1\nSsid=bench-net\n");
    QProcessEnvironment env2 = kmb2.Environment();
    env2.insert(QStringLiteral("KMCTL_OUTCOME"), path);
    const ProcessRun nothing = RunProcess(KmBin("kmctl"), kmb2.Arguments({}), env2, kmb2.dir.path());
    EXPECT_EQ(nothing.status, 3) << nothing.err.toStdString();
    EXPECT_EQ(HandedOver(path).value(QStringLiteral("Result")).toString(), QStringLiteral("nothing to write"));

    // A refused choices file: its error, before anything was sent.
    rig.WriteChoices("NoSuchKey=1\n");
    const ProcessRun refused = RunProcess(KmBin("kmctl"), rig.Arguments({}), env, rig.dir.path());
    EXPECT_EQ(refused.status, 2) << refused.err.toStdString();
    EXPECT_FALSE(HandedOver(path).value(QStringLiteral("Error")).toString().isEmpty());
    EXPECT_FALSE(HandedOver(path).contains(QStringLiteral("Result")));
}

} // namespace
