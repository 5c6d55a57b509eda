#include "ProcessRun.h"
#include "SimRunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The passwords and keys of the choices file: distinctive, so that any leak is found.
const char* const kSecrets[] = {"PppSecret-7Qx", "SipSecretA-4Kz", "SipSecretB-9Wv", "WifiSecret-3Jm"};

QString ChoicesText(const QString& type)
{
    QString text = QStringLiteral("PppoeLogin=kmctl.user\nPppoePass=%1\n").arg(QLatin1String(kSecrets[0]));
    text += QStringLiteral("TorrentPortMin=6881\nTorrentPortMax=6889\nDcTcpPortMin=1234\nDcUdpPortMin=1235\n");
    if (type != QLatin1String("KMB-2")) {
        text += QStringLiteral("PhoneRole1=1\nPhoneRole2=1\nPhoneNumber1=5551001\nPhoneNumber2=5551002\n"
                               "SipDomain=sip.example\nPhonePass1=%1\nPhonePass2=%2\n")
                    .arg(QLatin1String(kSecrets[1]), QLatin1String(kSecrets[2]));
        text += QStringLiteral("WifiOn=1\nSsid=KmctlNet\nWifiSecMode=3\nWifiKey=%1\n").arg(QLatin1String(kSecrets[3]));
    }
    if (type.startsWith(QLatin1String("KMA")))
        text += QStringLiteral("LanRole2=1\nLanRole3=2\n");
    return text;
}

struct Rig
{
    explicit Rig(const QString& type, const QString& firmware = QString(), const QJsonObject& scenario = {})
        : type(type)
    {
        SimOptions o;
        o.type = type;
        o.firmware = firmware;
        o.scenario = scenario;
        o.timeScale = 0.001;
        sim = SimRunner::Start(o);
        QFile f(dir.filePath(QStringLiteral("choices.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(ChoicesText(type).toUtf8());
    }

    ProcessRun Run(const QStringList& extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_HTTP_PORT"), QString::number(sim->Port()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.remove(QStringLiteral("KM_USE_ADMIN_ACCOUNT"));
        env.remove(QStringLiteral("KM_USE_USER_ACCOUNT"));
        return RunProcess(KmBin("kmctl"),
                          QStringList{QStringLiteral("configure"), QStringLiteral("--type"), type,
                                      QStringLiteral("--address"), sim->Address(), QStringLiteral("--choices"),
                                      dir.filePath(QStringLiteral("choices.txt")), QStringLiteral("--time-scale"),
                                      QStringLiteral("0.001")} +
                              extra,
                          env, dir.path());
    }
    QStringList Targets() const
    {
        QStringList out;
        static const QRegularExpression key(QStringLiteral("sessionKey=[0-9]+"));
        for (const QJsonObject& e : sim->Journal())
            out << e.value(QStringLiteral("method")).toString() + u' ' +
                       e.value(QStringLiteral("target")).toString().replace(key, QStringLiteral("sessionKey=K"));
        return out;
    }

    QString type;
    QTemporaryDir dir;
    std::unique_ptr<SimRunner> sim;
};

// type and firmware choose the simulated terminal, an empty firmware leaving it at the default;
// the other fields are what the report must say about it.
struct TypeCase
{
    const char* type;
    const char* firmware;
    const char* writer;
    const char* rows; // Ports Internet FileSharing Phones WiFi Apply Reboot
    int pausedMs;     // the pauses the writer must make (program time), reboot wait included
};

class KmctlConfigure : public testing::TestWithParam<TypeCase>
{
};

TEST_P(KmctlConfigure, WritesTheChoicesAndReportsEveryRow)
{
    const TypeCase& c = GetParam();
    Rig rig(QString::fromLatin1(c.type), QString::fromLatin1(c.firmware));
    const ProcessRun run = rig.Run({QStringLiteral("--json")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString() << run.out.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(o.value(QStringLiteral("Writer")).toString(), QLatin1String(c.writer));
    EXPECT_TRUE(o.value(QStringLiteral("ConfigSaved")).toBool());
    const QJsonObject rows = o.value(QStringLiteral("Rows")).toObject();
    QStringList states;
    for (const char* key : {"Ports", "Internet", "FileSharing", "Phones", "WiFi", "Apply", "Reboot"})
        states << rows.value(QLatin1String(key)).toString();
    EXPECT_EQ(states.join(u' '), QLatin1String(c.rows));
    EXPECT_EQ(o.value(QStringLiteral("PausedMs")).toInteger(), c.pausedMs);

    // Read back from the terminal.
    const QJsonObject s = rig.sim->State();
    EXPECT_EQ(s.value(QStringLiteral("pppoe")).toObject().value(QStringLiteral("username")).toString(),
              QStringLiteral("kmctl.user"));
    EXPECT_EQ(s.value(QStringLiteral("pppoe")).toObject().value(QStringLiteral("password")).toString(),
              QLatin1String(kSecrets[0]));
    EXPECT_EQ(s.value(QStringLiteral("forwarding")).toArray().size(), 3);
    if (QLatin1String(c.type) != QLatin1String("KMB-2")) {
        const QJsonObject wifi = s.value(QStringLiteral("wifi")).toObject();
        EXPECT_EQ(wifi.value(QStringLiteral("ssid")).toString(), QStringLiteral("KmctlNet"));
        EXPECT_EQ(wifi.value(QStringLiteral("key")).toString(), QLatin1String(kSecrets[3]));
        const QJsonArray lines = s.value(QStringLiteral("sip")).toObject().value(QStringLiteral("lines")).toArray();
        EXPECT_EQ(lines.at(1).toObject().value(QStringLiteral("number")).toString(), QStringLiteral("5551002"));
        EXPECT_EQ(lines.at(1).toObject().value(QStringLiteral("password")).toString(), QLatin1String(kSecrets[2]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SixTypes, KmctlConfigure,
    testing::Values(TypeCase{"KMA-RG", "", "SaveConfigHandler_KmaRg", "ok ok ok ok ok ok ok", 91000},
                    TypeCase{"KMA-RG:rev.B", "", "SaveConfigHandler_KmaRg_RevB", "ok ok ok ok ok hidden hidden", 4000},
                    TypeCase{"KMB-RG", "", "SaveConfigHandler_KmbRg", "hidden ok ok ok ok hidden hidden", 4000},
                    TypeCase{"KMB-RG", "2.8.4102", "SaveConfigHandler_KmbRg_2_8", "hidden ok ok ok ok hidden hidden", 4000},
                    TypeCase{"KMB-RG:rev.B", "", "SaveConfigHandler_KmbRg_RevB", "hidden ok ok ok ok hidden hidden", 4000},
                    TypeCase{"KMB-RG:rev.C", "", "SaveConfigHandler_KmbRg_RevC", "hidden ok ok ok ok hidden hidden", 4000},
                    TypeCase{"KMB-2", "", "SaveConfigHandler_Kmb2", "hidden ok ok hidden hidden hidden hidden", 3000},
                    TypeCase{"KMB-2", "2.8.4102", "SaveConfigHandler_Kmb2_2_8",
                             "hidden ok ok hidden hidden hidden hidden", 3000}),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.writer); });

TEST(KmctlConfigureRun, PrintsEachRowAsItEnds)
{
    Rig rig(QStringLiteral("KMB-2"));
    const ProcessRun run = rig.Run({});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    EXPECT_TRUE(out.contains(QStringLiteral("Конфигурация портов: hidden\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Настройка доступа в Интернет: ok\n")));
    EXPECT_LT(out.indexOf(QStringLiteral("Настройка доступа в Интернет: ok")),
              out.indexOf(QStringLiteral("Настройка uTorrent/DC++: ok")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("ConfigSaved: yes\n")));
}

TEST(KmctlConfigureRun, ProtocolErrorExitsOneWithTheRowsAsLeft)
{
    Rig rig(QStringLiteral("KMB-RG"), QString(),
            QJsonObject{{QStringLiteral("faults"), QJsonObject{{QStringLiteral("sipsettings/set/"), 404}}}});
    const ProcessRun run = rig.Run({QStringLiteral("--json")});
    EXPECT_EQ(run.status, 1);
    const QJsonObject rows = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("Rows")).toObject();
    EXPECT_EQ(rows.value(QStringLiteral("Phones")).toString(), QStringLiteral("Загрузка ..."));
    EXPECT_EQ(rows.value(QStringLiteral("Internet")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(rows.value(QStringLiteral("WiFi")).toString(), QString());
    EXPECT_FALSE(QJsonDocument::fromJson(run.out).object().value(QStringLiteral("ConfigSaved")).toBool());
}

TEST(KmctlConfigureRun, WrongUsageAndBadChoicesExitTwo)
{
    Rig rig(QStringLiteral("KMB-2"));
    QFile f(rig.dir.filePath(QStringLiteral("choices.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("WifiSecMode=7\n");
    // f stays in scope during the run, so without this the text could still sit in its buffer when
    // kmctl reads the file.
    f.close();
    EXPECT_EQ(rig.Run({}).status, 2);
    EXPECT_TRUE(rig.sim->Journal().isEmpty());
}

TEST(KmctlConfigureRun, DryRunSendsOnlyReadsAndPrintsTheWritesOfTheRealRun)
{
    for (const char* type : {"KMA-RG", "KMB-RG:rev.C", "KMB-RG"}) {
        Rig dry(QString::fromLatin1(type));
        const ProcessRun planned = dry.Run({QStringLiteral("--dry-run")});
        ASSERT_EQ(planned.status, 0) << planned.err.toStdString();
        const QStringList reads = dry.Targets();
        // The method alone does not mark a read, since the KMB terminals are written to with GET
        // as well. A session key or /set/ in the target gives such a write away.
        for (const QString& r : reads)
            EXPECT_TRUE(r.startsWith(QLatin1String("GET ")) && !r.contains(QLatin1String("sessionKey=")) &&
                        !r.contains(QLatin1String("/set/")))
                << r.toStdString();
        EXPECT_EQ(dry.sim->State().value(QStringLiteral("forwarding")).toArray().size(), 0);

        Rig real(QString::fromLatin1(type));
        ASSERT_EQ(real.Run({}).status, 0);
        // Takes out one entry for each read of the dry run, leaving the writes. A page that the
        // real run fetched more often than the dry run would remain and fail the comparison.
        QStringList writes = real.Targets();
        for (const QString& r : reads)
            writes.removeOne(r);
        // The printed write lines, their addresses as targets.
        QStringList printed;
        static const QRegularExpression key(QStringLiteral("sessionKey=[0-9]+"));
        for (const QString& line : QString::fromUtf8(planned.out).split(u'\n')) {
            if (!line.startsWith(QLatin1String("GET ")) && !line.startsWith(QLatin1String("POST ")))
                continue;
            const QString method = line.section(u' ', 0, 0);
            QString url = line.section(u' ', 1);
            // Cuts scheme and host, as the journal holds just the path and query. With the scheme
            // http and a host called "host", "://" is found at 4, the search for the next slash
            // starts at 7 and finds it at 11, and the text from there on is kept.
            url = url.mid(url.indexOf(u'/', url.indexOf(QStringLiteral("://")) + 3));
            printed << method + u' ' + url.replace(key, QStringLiteral("sessionKey=K"));
        }
        // Secrets are printed as stars; compare with the real targets masked the same way.
        static const QRegularExpression secret(QStringLiteral("(pppPassword_1|password[01]|password|wlWpaPsk)=[^&]+"));
        // Keeps the parameter name and stops at the next '&': password0=abc&x=1 becomes
        // password0=***&x=1.
        for (QString& w : writes)
            w.replace(secret, QStringLiteral("\\1=***"));
        // Compares the order as well as the content, so the plan must list the writes just as they
        // are sent.
        EXPECT_EQ(printed, writes) << type;
    }
}

// Every file the run left in its folder, the log decoded from UTF-16LE.
QString EverythingWritten(const QString& folder)
{
    // choices.txt is left out because it holds the secrets by design. Other files are added both
    // as UTF-8 and as Latin-1, since bytes that are not valid UTF-8 would be lost in the first
    // reading alone.
    QString all;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        if (f.fileName().endsWith(QLatin1String("Log.txt")))
            all += QStringDecoder(QStringDecoder::Utf16LE)(bytes);
        else if (!f.fileName().endsWith(QLatin1String("choices.txt")))
            all += QString::fromUtf8(bytes) + QString::fromLatin1(bytes);
    }
    return all;
}

TEST(KmctlConfigureSecrets, NoPasswordReachesTheLogDumpsOrTheConsole)
{
    for (const char* type : {"KMA-RG", "KMA-RG:rev.B", "KMB-RG"}) {
        // The dry run prints the addresses of the writes, with the passwords among their
        // parameters, so it is searched too.
        for (const bool dryRun : {false, true}) {
            Rig rig(QString::fromLatin1(type));
            QStringList extra{QStringLiteral("--log"), QStringLiteral("--dump")};
            if (dryRun)
                extra << QStringLiteral("--dry-run");
            const ProcessRun run = rig.Run(extra);
            ASSERT_EQ(run.status, 0) << type << run.err.toStdString();
            const QString written = EverythingWritten(rig.dir.path());
            // Without this the search below would pass on an empty folder. Either text is enough
            // to show that something was logged.
            ASSERT_TRUE(written.contains(QStringLiteral("GetSessionKeyFromPage")) ||
                        written.contains(QStringLiteral("Страница с информацией получена")))
                << "logging was on";
            for (const char* secret : kSecrets) {
                EXPECT_FALSE(written.contains(QLatin1String(secret))) << type << ' ' << secret;
                EXPECT_FALSE(run.out.contains(secret)) << type << ' ' << secret;
                EXPECT_FALSE(run.err.contains(QLatin1String(secret))) << type << ' ' << secret;
            }
        }
    }
}

} // namespace
