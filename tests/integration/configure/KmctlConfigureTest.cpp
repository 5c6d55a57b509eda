#include "ConfigureRig.h"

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
    EXPECT_EQ(o.value(QStringLiteral("Debug")).toObject().value(QStringLiteral("Writer")).toString(),
              QLatin1String(c.writer));
    EXPECT_TRUE(o.value(QStringLiteral("ConfigSaved")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("written"));
    EXPECT_FALSE(o.contains(QStringLiteral("Error")));
    const QJsonObject areas = o.value(QStringLiteral("Areas")).toObject();
    QStringList states;
    for (const char* key : {"Ports", "Internet", "FileSharing", "Phones", "WiFi", "Apply", "Reboot"})
        states << areas.value(QLatin1String(key)).toObject().value(QStringLiteral("Outcome")).toString();
    EXPECT_EQ(states.join(u' '), QLatin1String(c.rows));
    for (const auto& step : o.value(QStringLiteral("Steps")).toArray())
        EXPECT_NE(step.toObject().value(QStringLiteral("Outcome")).toString(), QStringLiteral("failed"));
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
                    TypeCase{"KMA-RG:rev.B", "", "SaveConfigHandler_KmaRg_RevB", "ok ok ok ok ok skipped skipped", 4000},
                    TypeCase{"KMB-RG", "", "SaveConfigHandler_KmbRg", "skipped ok ok ok ok skipped skipped", 4000},
                    TypeCase{"KMB-RG", "2.8.4102", "SaveConfigHandler_KmbRg_2_8", "skipped ok ok ok ok skipped skipped",
                             4000},
                    TypeCase{"KMB-RG:rev.B", "", "SaveConfigHandler_KmbRg_RevB", "skipped ok ok ok ok skipped skipped",
                             4000},
                    TypeCase{"KMB-RG:rev.C", "", "SaveConfigHandler_KmbRg_RevC", "skipped ok ok ok ok skipped skipped",
                             4000},
                    TypeCase{"KMB-2", "", "SaveConfigHandler_Kmb2", "skipped ok ok skipped skipped skipped skipped", 3000},
                    TypeCase{"KMB-2", "2.8.4102", "SaveConfigHandler_Kmb2_2_8",
                             "skipped ok ok skipped skipped skipped skipped", 3000}),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.writer); });

TEST(KmctlConfigureRun, PrintsEachStepAsItEndsThenEachArea)
{
    Rig rig(QStringLiteral("KMB-2"));
    const ProcessRun run = rig.Run({});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    EXPECT_TRUE(out.contains(QStringLiteral("Настройка доступа в Интернет: GET /pppsettings/set/: выполнено\n")))
        << out.toStdString();
    EXPECT_LT(out.indexOf(QStringLiteral("Настройка доступа в Интернет: GET /pppsettings/set/: выполнено")),
              out.indexOf(QStringLiteral("Настройка uTorrent/DC++: GET /scvrtsrv.cmd: выполнено")));
    EXPECT_TRUE(out.contains(QStringLiteral("Конфигурация портов: пропущено (у этого терминала такого шага нет)\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("Настройка доступа в Интернет: готово\n")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("Терминал принял настройки.\nИтог: настройки записаны\n")))
        << out.toStdString();
}

TEST(KmctlConfigureRun, ProtocolErrorExitsOneWithTheRowsAsLeft)
{
    Rig rig(QStringLiteral("KMB-RG"), QString(),
            QJsonObject{{QStringLiteral("faults"), QJsonObject{{QStringLiteral("sipsettings/set/"), 404}}}});
    const ProcessRun run = rig.Run({QStringLiteral("--json")});
    EXPECT_EQ(run.status, 1);
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    const QJsonObject rows = o.value(QStringLiteral("Debug")).toObject().value(QStringLiteral("Rows")).toObject();
    EXPECT_EQ(rows.value(QStringLiteral("Phones")).toString(), QStringLiteral("Загрузка ..."));
    const QJsonObject areas = o.value(QStringLiteral("Areas")).toObject();
    const auto outcome = [&areas](const char* key) {
        return areas.value(QLatin1String(key)).toObject().value(QStringLiteral("Outcome")).toString();
    };
    EXPECT_EQ(outcome("Phones"), QStringLiteral("failed"));
    EXPECT_EQ(outcome("Internet"), QStringLiteral("ok"));
    EXPECT_EQ(outcome("WiFi"), QStringLiteral("skipped"));
    EXPECT_TRUE(areas.value(QStringLiteral("WiFi")).toObject().value(QStringLiteral("Reason")).toString().startsWith(
        QStringLiteral("запись прервана")));
    EXPECT_EQ(o.value(QStringLiteral("Result")).toString(), QStringLiteral("failed"));
    EXPECT_FALSE(o.value(QStringLiteral("Error")).toString().isEmpty());
    EXPECT_FALSE(o.value(QStringLiteral("ConfigSaved")).toBool());
}

TEST(KmctlConfigureRun, WrongUsageAndBadChoicesExitTwo)
{
    Rig rig(QStringLiteral("KMB-2"));
    QFile f(rig.dir.filePath(QStringLiteral("choices.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("WifiSecMode=7\n");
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
        for (const QString& r : reads)
            EXPECT_TRUE(r.startsWith(QLatin1String("GET ")) && !r.contains(QLatin1String("sessionKey=")) &&
                        !r.contains(QLatin1String("/set/")))
                << r.toStdString();
        EXPECT_EQ(dry.sim->State().value(QStringLiteral("forwarding")).toArray().size(), 0);

        Rig real(QString::fromLatin1(type));
        ASSERT_EQ(real.Run({}).status, 0);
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
            url = url.mid(url.indexOf(u'/', url.indexOf(QStringLiteral("://")) + 3));
            printed << method + u' ' + url.replace(key, QStringLiteral("sessionKey=K"));
        }
        // Secrets are printed as stars; compare with the real targets masked the same way.
        static const QRegularExpression secret(QStringLiteral("(pppPassword_1|password[01]|password|wlWpaPsk)=[^&]+"));
        for (QString& w : writes)
            w.replace(secret, QStringLiteral("\\1=***"));
        EXPECT_EQ(printed, writes) << type;
    }
}

// Every file the run left in its folder, the log decoded from UTF-16LE.
QString EverythingWritten(const QString& folder)
{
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
        for (const bool dryRun : {false, true}) {
            Rig rig(QString::fromLatin1(type));
            QStringList extra{QStringLiteral("--log"), QStringLiteral("--dump")};
            if (dryRun)
                extra << QStringLiteral("--dry-run");
            const ProcessRun run = rig.Run(extra);
            ASSERT_EQ(run.status, 0) << type << run.err.toStdString();
            const QString written = EverythingWritten(rig.dir.path());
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
