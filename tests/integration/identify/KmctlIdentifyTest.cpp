#include "IdentifyRig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {

struct KmctlRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

KmctlRun Kmctl(const QStringList& arguments, int port)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KM_HTTP_PORT"), QString::number(port));
    env.remove(QStringLiteral("KM_USE_ADMIN_ACCOUNT"));
    env.remove(QStringLiteral("KM_USE_USER_ACCOUNT"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());
    p.start(QStringLiteral(KM_BIN_DIR "/kmctl"), QStringList{QStringLiteral("identify")} + arguments);
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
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
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    const QStringList keys{"DevType",     "Name",       "DevText",      "VersionText", "Verdict",    "AttText",
                           "FwMajor",     "FwMinor",    "KmbFwMajor",   "KmbFwMinor",  "KmbFwBuild", "Probe",
                           "HasPhone",    "PhonePorts", "HasWifi",      "WifiOn",      "Ssid",       "WifiSecMode",
                           "UseInternet", "UseP2p",     "UsePortRoles", "Chain"};
    QStringList sortedKeys = keys;
    sortedKeys.sort();
    EXPECT_EQ(o.keys(), sortedKeys);
    EXPECT_EQ(o.value(QStringLiteral("DevType")).toString(), QStringLiteral("KMA-RG"));
    EXPECT_EQ(o.value(QStringLiteral("VersionText")).toString(), QStringLiteral("5.9.9"));
    EXPECT_EQ(o.value(QStringLiteral("Verdict")).toString(), QStringLiteral("update needed"));
    EXPECT_EQ(o.value(QStringLiteral("AttText")).toString(), QStringLiteral("Неоходимо обновить ПО"));
    EXPECT_EQ(o.value(QStringLiteral("FwMajor")).toInt(), 5);
    EXPECT_EQ(o.value(QStringLiteral("FwMinor")).toInt(), 9);
    EXPECT_EQ(o.value(QStringLiteral("Probe")).toString(), QStringLiteral("CheckServiceAllow_Deprecated"));
    EXPECT_TRUE(o.value(QStringLiteral("UseP2p")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("Chain")).toArray().last().toInt(), 11);
    EXPECT_EQ(o.value(QStringLiteral("Name")).toString(), o.value(QStringLiteral("DevText")).toString());
    EXPECT_EQ(sim->JournalTargets(), QStringList{QStringLiteral("/cgi-bin/webif/user/info.sh")});
}

TEST(KmctlIdentify, AccountOptionsChooseTheAdminPages)
{
    auto sim = SimRunner::Start(Options(QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102")));
    const auto run =
        Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"), sim->Address(),
               QStringLiteral("--admin-account"), QStringLiteral("--no-user-account"), QStringLiteral("--json")},
              sim->Port());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(o.value(QStringLiteral("KmbFwMinor")).toInt(), 8);
    EXPECT_EQ(o.value(QStringLiteral("Probe")).toString(), QStringLiteral("CheckServiceAllow_KmbRg_2_8"));
    EXPECT_EQ(o.value(QStringLiteral("Verdict")).toString(), QString());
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
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Ошибка подключения (EIdHTTPProtocolException): Не удалось "
                                                    "загрзить страницу")))
        << refused.err.toStdString();
    EXPECT_EQ(sim->JournalTargets(), QStringList{QStringLiteral("/devinfo.cmd")});

    const int port = sim->Port();
    sim->Stop();
    const auto unreachable = Kmctl(args, port);
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.err.contains(QStringLiteral("Ошибка подключения (EIdSocketError): Не удалось подключиться "
                                                        "к устройству")))
        << unreachable.err.toStdString();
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
        EXPECT_EQ(run.exitCode, 1);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(o.value(QStringLiteral("AttText")).toString(), QStringLiteral("Идет запрос данных..."));
        const QJsonObject error = o.value(QStringLiteral("Error")).toObject();
        EXPECT_EQ(error.value(QStringLiteral("Caption")).toString(), row.caption) << run.out.toStdString();
        EXPECT_EQ(error.value(QStringLiteral("Text")).toString(), row.text);
    }
}

TEST(KmctlIdentify, WrongUsageExitsWithTwo)
{
    EXPECT_EQ(Kmctl({}, 80).exitCode, 2);
    EXPECT_EQ(Kmctl({QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--update-mode")}, 80).exitCode,
              2);
    EXPECT_EQ(Kmctl({QStringLiteral("--type"), QStringLiteral("KMX")}, 80).exitCode, 2);
}

} // namespace
