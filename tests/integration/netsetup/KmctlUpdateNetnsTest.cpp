// kmctl update through a moved adapter: the terminal on the other side of a virtual cable, the PC's
// adapter moved into its subnet for the update and the read-back, then left as it was found. Inside
// network namespaces made by the test; skipped where they cannot be made.
#include "../update/FirmwareFolder.h"
#include "NetnsPair.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(KmctlUpdateNetns, UpdatesThroughAMovedAdapterAndRestoresIt)
{
    EnsureCoreApplication();
    NetnsPair pair(QStringLiteral("192.168.0.1/24"));
    QString why;
    if (!pair.Create(why))
        GTEST_SKIP() << "network namespaces cannot be made here: " << why.toStdString();

    // The rev.B terminal at its factory address, 50 times faster than real time like the PC side.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral("ip"),
              {QStringLiteral("netns"), QStringLiteral("exec"), pair.termNs, KmBin("kmsim"), QStringLiteral("--type"),
               QStringLiteral("KMA-RG:rev.B"), QStringLiteral("--address"), QStringLiteral("192.168.0.1"),
               QStringLiteral("--port"), QStringLiteral("80"), QStringLiteral("--telnet-port"), QStringLiteral("23"),
               QStringLiteral("--time-scale"), QStringLiteral("0.02")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    QString banner;
    while (!banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
        banner += QString::fromUtf8(sim.readAll());
    ASSERT_TRUE(banner.contains(QStringLiteral("listening on 192.168.0.1:80"))) << banner.toStdString();

    FirmwareFolder firmware;
    QTemporaryDir data;
    QTemporaryDir state;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
    for (const char* name : {"KM_HTTP_PORT", "KM_TELNET_PORT", "KM_TIME_SCALE"})
        env.remove(QString::fromLatin1(name));
    const ProcessRun r = RunProcess(
        QStringLiteral("ip"),
        pair.InPc(KmBin("kmctl"),
                  {QStringLiteral("update"), QStringLiteral("--adapter"), QString::fromLatin1(NetnsPair::PcIf),
                   QStringLiteral("--type"), QStringLiteral("KMA-RG:rev.B"), QStringLiteral("--firmware-dir"),
                   firmware.dir.path(), QStringLiteral("--time-scale"), QStringLiteral("0.02"), QStringLiteral("--yes"),
                   QStringLiteral("--json")}),
        env, data.path(), 120000);
    sim.terminate();
    sim.waitForFinished(5000);

    EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(report.value(QStringLiteral("Result")).toString(), QStringLiteral("updated")) << r.Out().toStdString();
    EXPECT_TRUE(report.value(QStringLiteral("FwBefore")).toString().startsWith(QStringLiteral("3.13")));
    EXPECT_TRUE(report.value(QStringLiteral("FwAfter")).toString().startsWith(QStringLiteral("3.14.2")))
        << r.Out().toStdString();
    EXPECT_EQ(report.value(QStringLiteral("Stages")).toArray().last().toString(),
              QStringLiteral("Устройство перезагружено"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Изменены (KMA-RG:rev.B)"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Восстановлены"))) << r.err.toStdString();
    EXPECT_TRUE(QDir(data.filePath(QStringLiteral("AutoUpdateKmaKmb"))).entryList(QDir::Files).isEmpty());

    // The adapter is back as it was: address, gateway route and resolver file.
    EXPECT_EQ(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
    EXPECT_TRUE(pair.PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")))
        << pair.PcRoutes().toStdString();
    EXPECT_EQ(pair.PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
}

} // namespace
