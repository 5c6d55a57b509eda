#include "IdentifyRig.h"
#include "ProcessRun.h"
#include "core/diag/PrintableText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <unistd.h>

namespace {

// Output, error text and exit status come back together in a ProcessRun. Callers that expect a
// refusal pass a filler port, since they start no simulator.
ProcessRun Kmctl(const QStringList& arguments, int port, const QMap<QString, QString>& extraEnv = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KM_HTTP_PORT"), QString::number(port));
    // Inserted after the port, so a test could also override KM_HTTP_PORT this way.
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        env.insert(it.key(), it.value());
    // Removed last, so neither the surrounding environment nor extraEnv can choose the account;
    // tests do that with command-line options.
    env.remove(QStringLiteral("KM_USE_ADMIN_ACCOUNT"));
    env.remove(QStringLiteral("KM_USE_USER_ACCOUNT"));
    return RunProcess(KmBin("kmctl"), QStringList{QStringLiteral("identify")} + arguments, env, QDir::tempPath());
}

SimOptions Options(const QString& type, const QString& firmware, const QJsonObject& scenario = {})
{
    return IdentifyRig::Options(type, firmware, scenario);
}

TEST(KmctlIdentify, JsonCarriesTheFactsOfPageFive)
{
    auto sim = SimRunner::Start(Options(QStringLiteral("KMA-RG"), QStringLiteral("5.9.9")));
    const auto run = Kmctl({QStringLiteral("--type"), QStringLiteral("KMA-RG"), QStringLiteral("--address"),
                            sim->Address(), QStringLiteral("--json")},
                           sim->Port());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    // The complete set of top-level keys of a successful run. Scripts may depend on them, and the
    // comparison is exact, so both adding and dropping a key in kmctl has to be reflected here.
    const QStringList keys{"DevType",     "Name",       "DevText",      "VersionText", "Verdict",    "Debug",
                           "FwMajor",     "FwMinor",    "KmbFwMajor",   "KmbFwMinor",  "KmbFwBuild",
                           "HasPhone",    "PhonePorts", "HasWifi",      "WifiOn",      "Ssid",       "WifiSecMode",
                           "UseInternet", "UseP2p",     "UsePortRoles", "Chain",       "ProbeErrors"};
    // QJsonObject returns its keys sorted, while the list above is grouped by topic, so it is
    // sorted before the comparison.
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    EXPECT_EQ(o.keys(), sortedKeys);
    EXPECT_EQ(o.value(QStringLiteral("DevType")).toString(), QStringLiteral("KMA-RG"));
    EXPECT_EQ(o.value(QStringLiteral("VersionText")).toString(), QStringLiteral("5.9.9"));
    EXPECT_EQ(o.value(QStringLiteral("Verdict")).toString(), QStringLiteral("update needed"));
    const QJsonObject debug = o.value(QStringLiteral("Debug")).toObject();
    EXPECT_EQ(debug.value(QStringLiteral("AttText")).toString(), QStringLiteral("Неоходимо обновить ПО"));
    // The version text 5.9.9 is split into numbers: 5 is the major part and 9 the minor part.
    EXPECT_EQ(o.value(QStringLiteral("FwMajor")).toInt(), 5);
    EXPECT_EQ(o.value(QStringLiteral("FwMinor")).toInt(), 9);
    EXPECT_EQ(debug.value(QStringLiteral("Probe")).toString(), QStringLiteral("CheckServiceAllow_Deprecated"));
    EXPECT_TRUE(o.value(QStringLiteral("UseP2p")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("Chain")).toArray().last().toInt(), 11);
    EXPECT_EQ(o.value(QStringLiteral("Name")).toString(), o.value(QStringLiteral("DevText")).toString());
    // One request in the journal shows that the command-line run reads the same single page as the
    // in-process test does for this type.
    EXPECT_EQ(sim->JournalTargets(), QStringList{QStringLiteral("/cgi-bin/webif/user/info.sh")});
}

// Without --json a person reads Russian sentences: what the terminal is, its firmware whole, the verdict in
// page 5's words and the pages its account may configure; no internal names or numbers.
struct HumanCase
{
    const char* name;
    const char* type;
    const char* firmware;
    const char* scenario;
    QStringList lines;
};

class KmctlIdentifyHuman : public ::testing::TestWithParam<HumanCase>
{
};

TEST_P(KmctlIdentifyHuman, SaysWhatThePersonNeeds)
{
    const HumanCase& c = GetParam();
    const QJsonObject scenario = QJsonDocument::fromJson(QByteArray(c.scenario)).object();
    auto sim = SimRunner::Start(Options(QString::fromLatin1(c.type), QString::fromLatin1(c.firmware), scenario));
    const auto run = Kmctl({QStringLiteral("--type"), QString::fromLatin1(c.type), QStringLiteral("--address"),
                            sim->Address()},
                           sim->Port());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts), c.lines) << out.toStdString();
    for (const char* internal : {"Chain", "FwMajor", "KmbFw", "Verdict", "DevType", "CheckService", ": yes", ": no"})
        EXPECT_FALSE(out.contains(QString::fromLatin1(internal))) << internal << "\n" << out.toStdString();
}

const QString AllPages = QStringLiteral("Можно настроить: типы подключения портов, доступ в интернет (PPPoE), "
                                        "телефонию (SIP), WiFi, порты файлообменных программ (uTorrent, DC++)");

INSTANTIATE_TEST_SUITE_P(
    Types, KmctlIdentifyHuman,
    ::testing::Values(
        HumanCase{"kma_update_needed", "KMA-RG", "5.9.9", "{}",
                  {"Терминал: KMA-RG 7702W (тип KMA-RG)", "Версия ПО: 5.9.9", "Неоходимо обновить ПО.", AllPages}},
        HumanCase{"kma_without_wifi_and_phones", "KMA-RG", "6.1.1", R"({"wifi": false, "telephony": false})",
                  {"Терминал: KMA-RG 7702 (тип KMA-RG)", "Версия ПО: 6.1.1", "Обновление ПО не требуется.",
                   "Можно настроить: типы подключения портов, доступ в интернет (PPPoE), порты файлообменных "
                   "программ (uTorrent, DC++)"}},
        HumanCase{"revb_whole_version", "KMA-RG:rev.B", "3.13.5.0", "{}",
                  {"Терминал: KMA-RG:rev.B WiFi (тип KMA-RG:rev.B)", "Версия ПО: 3.13.5.0",
                   "Неоходимо обновить ПО до версии 3.14.2.22.", AllPages}},
        HumanCase{"kmb_not_updated", "KMB-2", "", "{}",
                  {"Терминал: KMB-2 7700 (тип KMB-2)", "Версия ПО: 2.2.2858",
                   "ПО терминалов этого типа программа не обновляет.",
                   "Можно настроить: типы подключения портов, доступ в интернет (PPPoE), порты файлообменных "
                   "программ (uTorrent, DC++)"}},
        // A stranger's model name with an escape sequence and a line break is shown, not acted on.
        HumanCase{"hostile_model_name", "KMA-RG", "6.1.1", R"({"model": "KMA\u001b[2J\u009bRG\u0007"})",
                  {"Терминал: KMA\\x1b[2J\\u009bRG\\x07 (тип KMA-RG)", "Версия ПО: 6.1.1", "Обновление ПО не требуется.",
                   "Можно настроить: типы подключения портов, доступ в интернет (PPPoE), телефонию (SIP), порты "
                   "файлообменных программ (uTorrent, DC++)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal that does not answer: said in words, with the reason, and the run fails.
TEST(KmctlIdentify, AnUnansweredRunSaysSoInWords)
{
    const auto run = Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"),
                            QStringLiteral("127.0.0.1"), QStringLiteral("--time-scale"), QStringLiteral("0.001")},
                           9);
    EXPECT_EQ(run.status, 1);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << run.out.constData();
    EXPECT_EQ(lines[0], QStringLiteral("Терминал типа KMB-RG не опознан."));
    EXPECT_EQ(lines[1], QStringLiteral("Версия ПО не прочитана."));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Ошибка: Ошибка подключения"))) << run.out.constData();
}

TEST(KmctlIdentify, AccountOptionsChooseTheAdminPages)
{
    auto sim = SimRunner::Start(Options(QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102")));
    const auto run =
        Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"), sim->Address(),
               QStringLiteral("--admin-account"), QStringLiteral("--no-user-account"), QStringLiteral("--json")},
              sim->Port());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(o.value(QStringLiteral("KmbFwMinor")).toInt(), 8);
    EXPECT_EQ(o.value(QStringLiteral("Debug")).toObject().value(QStringLiteral("Probe")).toString(),
              QStringLiteral("CheckServiceAllow_KmbRg_2_8"));
    // No verdict is given for KMB-RG: the key is there, with an empty string as its value.
    EXPECT_EQ(o.value(QStringLiteral("Verdict")).toString(), QString());
    // Only the first page differs from the user account on this firmware: info.html replaces
    // devinfo.cmd, and the same three main.html probes follow.
    EXPECT_EQ(sim->JournalTargets(), (QStringList{QStringLiteral("/info.html"), QStringLiteral("/main.html"),
                                                  QStringLiteral("/main.html"), QStringLiteral("/main.html")}));
    const auto journal = sim->Journal();
    ASSERT_FALSE(journal.isEmpty());
    // The journal keeps the user name of the Authorization header.
    EXPECT_TRUE(QJsonDocument(journal.first()).toJson().contains("admin"));
}

TEST(KmctlIdentify, RefusalAndUnreachableExitWithOneAndTellOnStandardError)
{
    auto sim = SimRunner::Start(Options(QStringLiteral("KMB-2"), QStringLiteral("2.2.1339"),
                                        QJsonObject{{QStringLiteral("user_password"), QStringLiteral("x")}}));
    const QStringList args{QStringLiteral("--type"), QStringLiteral("KMB-2"), QStringLiteral("--address"),
                           sim->Address()};
    const auto refused = Kmctl(args, sim->Port());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Ошибка подключения (EIdHTTPProtocolException): Не удалось "
                                                    "загрзить страницу")))
        << refused.err.toStdString();
    // Read before the second run, and while the simulator is still up. The single entry shows that
    // kmctl does not try again after a refusal.
    EXPECT_EQ(sim->JournalTargets(), QStringList{QStringLiteral("/devinfo.cmd")});

    // Kept before Stop() so that the second run aims at the very port that has just been closed,
    // and gets a refused connection instead of an answer from elsewhere.
    const int port = sim->Port();
    sim->Stop();
    const auto unreachable = Kmctl(args, port);
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_TRUE(unreachable.err.contains(QStringLiteral("Ошибка подключения (EIdSocketError): Не удалось подключиться "
                                                        "к устройству")))
        << unreachable.err.toStdString();
}

// Without libcurl the run fails like an unreachable terminal, and says why once: the library is hidden in a
// mount namespace of the run's own, so nothing outside it changes.
TEST(KmctlIdentify, AMissingWebLibraryIsAFailureThatNamesIt)
{
    // The test is skipped, not failed, for an ordinary user, so a green run without root says
    // nothing about this case.
    if (geteuid() != 0)
        GTEST_SKIP() << "hiding a library in a mount namespace needs root";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No simulator is involved. The run has to fail before any answer could matter, because the
    // library that makes the requests cannot be loaded.
    env.insert(QStringLiteral("KM_HTTP_PORT"), QStringLiteral("9"));
    // Looks up the installed library, follows its links to the real file and mounts /dev/null over
    // it, so loading it fails. Statuses 97 and 98 mark a failed lookup and a failed mount. The
    // argument after the script text becomes $0 in sh -c, so the last line replaces the shell with
    // kmctl, and its exit status is the one returned.
    const QString script = QStringLiteral(
        "lib=$(ldconfig -p | sed -n 's/.*libcurl.so.4 (libc6,x86-64) => //p' | head -n1); "
        "[ -n \"$lib\" ] || { echo 'no libcurl.so.4' >&2; exit 97; }; "
        "mount --bind /dev/null \"$(readlink -f \"$lib\")\" || exit 98; "
        "exec \"$0\" identify --type KMB-2 --address 127.0.0.1");
    // Private propagation keeps the mount inside the new namespace, and it disappears when the
    // child ends.
    const auto run = RunProcess(QStringLiteral("unshare"),
                                {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                 QStringLiteral("sh"), QStringLiteral("-c"), script, KmBin("kmctl")},
                                env, QDir::tempPath());
    // Separates a broken setup from a wrong result: 97 and 98 come from the script itself, and 126
    // or 127 from a shell that could not start kmctl.
    ASSERT_LT(run.status, 97) << run.err.toStdString();
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    const QString& err = run.err;
    // Counted rather than searched for, since a message repeated for each request would also
    // satisfy a plain search.
    EXPECT_EQ(err.count(QStringLiteral("Не удалось загрузить библиотеку libcurl")), 1) << run.err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Не удалось подключиться к устройству"))) << run.err.toStdString();
}

TEST(KmctlIdentify, AFailedRunCarriesItsErrorBoxInTheJson)
{
    auto sim = SimRunner::Start(Options(QStringLiteral("KMB-2"), QStringLiteral("2.2.1339"),
                                        QJsonObject{{QStringLiteral("user_password"), QStringLiteral("x")}}));
    const QStringList args{QStringLiteral("--type"), QStringLiteral("KMB-2"), QStringLiteral("--address"),
                           sim->Address(), QStringLiteral("--json")};
    struct Row
    {
        const char* name;
        QString caption;
        QString text;
    };
    const Row rows[] = {
        {"refused", QStringLiteral("Ошибка подключения (EIdHTTPProtocolException)"),
         QStringLiteral("Не удалось загрзить страницу \nПроверьте правильность подключения и повторите попытку")},
        {"unreachable", QStringLiteral("Ошибка подключения (EIdSocketError)"),
         QStringLiteral("Не удалось подключиться к устройству\nПроверьте правильность подключения и повторите попытку")},
    };
    const int port = sim->Port();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (QByteArray(row.name) == "unreachable")
            sim->Stop();
        const auto run = Kmctl(args, port);
        EXPECT_EQ(run.status, 1);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        // The page 5 text the run ends with is its failure, not the request under way.
        EXPECT_TRUE(o.value(QStringLiteral("Debug")).toObject().value(QStringLiteral("AttText")).toString().startsWith(
            QStringLiteral("Данные терминала не получены.")));
        const QJsonObject error = o.value(QStringLiteral("ErrorBox")).toObject();
        EXPECT_EQ(error.value(QStringLiteral("Caption")).toString(), row.caption) << run.out.toStdString();
        EXPECT_EQ(error.value(QStringLiteral("Text")).toString(), row.text);
        EXPECT_EQ(o.value(QStringLiteral("Error")).toString(), row.caption + QStringLiteral(": ") + row.text);
    }
}

// Wraps the page-to-fault map in the form the scenario expects: main.html with drop becomes
// {"faults": {"main.html": "drop"}}. Page names carry no leading slash here, unlike the targets in
// the journal.
QJsonObject Faults(const QJsonObject& faults)
{
    return QJsonObject{{QStringLiteral("faults"), faults}};
}

// A probe whose page could not be read is no "not allowed": the run fails and says which page.
TEST(KmctlIdentify, AProbeThatCannotReadItsPageIsAFailure)
{
    auto sim = SimRunner::Start(Options(QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102"),
                                        Faults({{QStringLiteral("main.html"), QStringLiteral("drop")}})));
    const auto run = Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"),
                            sim->Address(), QStringLiteral("--json")},
                           sim->Port());
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    const QJsonArray errors = o.value(QStringLiteral("ProbeErrors")).toArray();
    ASSERT_FALSE(errors.isEmpty()) << run.out.constData();
    for (const auto& e : errors) {
        EXPECT_EQ(e.toObject().value(QStringLiteral("Page")).toString(), QStringLiteral("main.html"));
        EXPECT_TRUE(e.toObject().value(QStringLiteral("Error")).toString().startsWith(QStringLiteral("socket error")));
    }
    EXPECT_TRUE(run.err.contains(QStringLiteral("проверка прав не смогла прочитать main.html")))
        << run.err.toStdString();
    EXPECT_FALSE(o.value(QStringLiteral("Error")).toString().isEmpty()) << run.out.constData();
}

// The time scale shortens the web client's time-outs too: a stalled page ends in seconds, not in 60 s.
TEST(KmctlIdentify, TimeScaleShortensTheRequestTimeouts)
{
    auto sim = SimRunner::Start(Options(QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102"),
                                        Faults({{QStringLiteral("devinfo.cmd"), QStringLiteral("stall")}})));
    QElapsedTimer t;
    t.start();
    const auto run = Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"),
                            sim->Address(), QStringLiteral("--time-scale"), QStringLiteral("0.01")},
                           sim->Port());
    // With the scale of 0.01 a 60 s time-out shrinks to 0.6 s. The limit of 30 s leaves ample room
    // for a slow machine and still fails if the full time-out is waited out.
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("EIdSocketError"))) << run.err.toStdString();
}

// An overall budget ends a run whose pages stall one after the other, with its own message.
TEST(KmctlIdentify, TheBudgetEndsARunOfStallingProbes)
{
    auto sim = SimRunner::Start(Options(QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102"),
                                        Faults({{QStringLiteral("main.html"), QStringLiteral("stall")}})));
    const QStringList args{QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"),
                           sim->Address()};
    for (const bool fromEnvironment : {false, true}) {
        QElapsedTimer t;
        t.start();
        const auto run = fromEnvironment
                             ? Kmctl(args, sim->Port(), {{QStringLiteral("KM_IDENTIFY_BUDGET"), QStringLiteral("1.5")}})
                             : Kmctl(args + QStringList{QStringLiteral("--budget"), QStringLiteral("1.5")}, sim->Port());
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("не дал полного ответа за 1.5 с"))) << run.err.toStdString();
    }
}

// The terminal's own answer names another type: the Warnings member and a console line say which, whether
// its model text says so or only another type's information page answers.
TEST(KmctlIdentify, ATerminalOfAnotherTypeIsReported)
{
    struct Case
    {
        const char* sim;
        const char* model; // the simulator's model text; empty: its default
        const char* chosen;
        int status;
        const char* looksLike;
    };
    const Case cases[] = {
        {"KMB-2", "KMB-RG 7702W", "KMB-2", 0, "KMB-RG"},
        {"KMB-RG", "KMB-2 7700", "KMB-RG", 0, "KMB-2"},
        {"KMA-RG", "", "KMB-RG", 1, "KMA-RG"}, // devinfo.cmd is missing, info.sh answers
        {"KMB-RG", "", "KMB-RG", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " on " + c.sim);
        QJsonObject scenario;
        if (*c.model)
            scenario.insert(QStringLiteral("model"), QString::fromUtf8(c.model));
        auto sim = SimRunner::Start(Options(QString::fromUtf8(c.sim), QString(), scenario));
        const QStringList args{QStringLiteral("--type"), QString::fromUtf8(c.chosen), QStringLiteral("--address"),
                               sim->Address()};
        const auto json = Kmctl(args + QStringList{QStringLiteral("--json")}, sim->Port());
        EXPECT_EQ(json.status, c.status) << json.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        if (!*c.looksLike) {
            EXPECT_FALSE(o.contains(QStringLiteral("Warnings"))) << json.out.constData();
            continue;
        }
        const QJsonArray warnings = o.value(QStringLiteral("Warnings")).toArray();
        ASSERT_EQ(warnings.size(), 1) << json.out.constData();
        const QString warning = warnings[0].toString();
        EXPECT_TRUE(warning.startsWith(QStringLiteral("Терминал похож на %1 (модель «").arg(QLatin1String(c.looksLike))))
            << warning.toStdString();
        EXPECT_TRUE(warning.endsWith(QStringLiteral("а выбран тип %1.").arg(QLatin1String(c.chosen))));
        const auto text = Kmctl(args, sim->Port());
        EXPECT_TRUE(text.err.contains(QStringLiteral("kmctl identify: ") + warning)) << text.err.toStdString();
        EXPECT_TRUE(text.Out().contains(QStringLiteral("Внимание: ") + warning)) << text.out.constData();
    }
}

// Failures that used to end with exit status 1 and nothing said.
TEST(KmctlIdentify, AnInformationPageWithoutVersionSaysSo)
{
    struct Row
    {
        QString type, firmware, page, fault;
    };
    const Row rows[] = {
        {QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102"), QStringLiteral("devinfo.cmd"), QStringLiteral("garbled")},
        {QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102"), QStringLiteral("*"), QStringLiteral("not_found_text")},
        {QStringLiteral("KMA-RG"), QStringLiteral("5.0.2"), QStringLiteral("cgi-bin/webif/user/info.sh"),
         QStringLiteral("garbled")},
    };
    for (const Row& row : rows) {
        auto sim = SimRunner::Start(Options(row.type, row.firmware, Faults({{row.page, row.fault}})));
        const auto run = Kmctl({QStringLiteral("--type"), row.type, QStringLiteral("--address"), sim->Address()},
                               sim->Port());
        EXPECT_EQ(run.status, 1) << row.fault.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("нет строки с версией прошивки")))
            << row.fault.toStdString() << run.err.toStdString();
    }
}

// A terminal's text is printed for a person escaped: an escape sequence, a bell, a NUL, a C1 control or a
// character that turns the line around reaches neither standard output nor standard error as it came.
// The JSON keeps the text itself, escaped as JSON.
TEST(KmctlIdentify, ControlAndBidirectionalCharactersOfATerminalArePrintedEscaped)
{
    struct Row
    {
        const char* name;
        QString tail;    // after the model's "KMA-RG-7702W"
        QString escaped; // how the plain output shows it
    };
    const Row rows[] = {
        {"csi-clear-screen", QStringLiteral("\x1b[2J\x1b]0;pwned\x07"), QStringLiteral("\\x1b[2J\\x1b]0;pwned\\x07")},
        {"right-to-left-override", QString(QChar(0x202e)) + QStringLiteral("exe.txt"),
         QStringLiteral("\\u202eexe.txt")},
        {"isolate-and-mark", QString(QChar(0x2067)) + QStringLiteral("x") + QChar(0x200f),
         QStringLiteral("\\u2067x\\u200f")},
        {"c1-csi", QString(QChar(0x9b)) + QStringLiteral("31m"), QStringLiteral("\\u009b31m")},
        {"backspaces", QStringLiteral("\b\b\bOK"), QStringLiteral("\\x08\\x08\\x08OK")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString model = QStringLiteral("KMA-RG-7702W") + row.tail;
        auto sim = SimRunner::Start(
            Options(QStringLiteral("KMA-RG"), QStringLiteral("5.9.9"), QJsonObject{{QStringLiteral("model"), model}}));
        const QStringList args{QStringLiteral("--type"), QStringLiteral("KMA-RG"), QStringLiteral("--address"),
                               sim->Address()};
        const auto plain = Kmctl(args, sim->Port());
        ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
        const QString out = plain.Out();
        for (const QString& text : {out, plain.err})
            for (const QChar c : text)
                EXPECT_FALSE(c != QLatin1Char('\n') && PrintableText::IsHidden(c.unicode()))
                    << "U+" << std::hex << int(c.unicode()) << " printed raw";
        EXPECT_TRUE(out.contains(QStringLiteral("Терминал: KMA-RG-7702W") + row.escaped)) << out.toStdString();

        const auto json = Kmctl(args + QStringList{QStringLiteral("--json")}, sim->Port());
        ASSERT_EQ(json.status, 0) << json.err.toStdString();
        EXPECT_FALSE(json.out.contains('\x1b'));
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        EXPECT_EQ(o.value(QStringLiteral("DevText")).toString(), model) << json.out.toStdString();
    }
}

TEST(KmctlIdentify, UnusableTimeScalesAreRefused)
{
    // Each value fails for its own reason: nan and the infinities are accepted by many number
    // parsers, 1e999 overflows a double, 0 and -1 are finite but not positive, and x is no number.
    // A check for a parse error alone would let several of them through.
    for (const char* scale : {"nan", "inf", "-inf", "0", "-1", "1e999", "x"}) {
        const auto run = Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--time-scale"),
                                QString::fromLatin1(scale)},
                               1);
        // Status 2 shows that the option itself was refused; a run that had gone on to a port
        // without a terminal would end with 1.
        EXPECT_EQ(run.status, 2) << scale;
        EXPECT_TRUE(run.err.contains(QStringLiteral("--time-scale"))) << scale;
    }
}

// Addresses libcurl or iproute2 would read otherwise than the start page, or that no terminal has.
TEST(KmctlIdentify, HostileAddressesAreRefused)
{
    const char* addresses[] = {"127.0.0.010", "127.0.0.+1", "127.0.0. 1", "127.0.0.1\t", "0.0.0.0",
                               "255.255.255.0", "127.0.0.1               junk", "127.0.0.1.5", "1.2.3.0x1"};
    for (const char* a : addresses) {
        QString address = QString::fromLatin1(a);
        address.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        const auto run = Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"), address},
                               1);
        EXPECT_EQ(run.status, 2) << a << run.err.toStdString();
    }
    // Without --address the address is taken from a variable named after the type: KMB-RG:rev.C
    // becomes KMB_RG_REV_C. It goes through the same check, so the leading zero in 01 is refused
    // here too.
    const auto fromEnvironment =
        Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG:rev.C")}, 1,
              {{QStringLiteral("KM_ADDRESS_KMB_RG_REV_C"), QStringLiteral("192.168.1.01")}});
    EXPECT_EQ(fromEnvironment.status, 2);
    // The message quotes the variable and its value, since the user typed no address on this
    // command line and would not know where it came from.
    EXPECT_TRUE(fromEnvironment.err.contains(QStringLiteral("KM_ADDRESS_KMB_RG_REV_C=\"192.168.1.01\"")))
        << fromEnvironment.err.toStdString();
}

TEST(KmctlIdentify, WrongUsageExitsWithTwo)
{
    // The type is required, so an empty argument list is refused before anything is contacted.
    EXPECT_EQ(Kmctl({}, 80).status, 2);
    // Update mode is refused for KMB-RG, the type for which the JSON above also carries an empty
    // verdict.
    EXPECT_EQ(Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--update-mode")}, 80).status,
              2);
    EXPECT_EQ(Kmctl({QStringLiteral("--type"), QStringLiteral("KMX")}, 80).status, 2);
}

} // namespace
