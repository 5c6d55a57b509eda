// kmctl update through a moved adapter: the terminal on the other side of a virtual cable, the PC's
// adapter moved into its subnet for the update and the read-back, then left as it was found. Inside
// network namespaces made by the test; skipped where they cannot be made.
#include "NetnsPair.h"
#include "RevBUpdateBehindTheCable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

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
    ASSERT_NO_FATAL_FAILURE(StartRevBTerminal(sim, pair.termNs));

    RevBUpdate update;
    const ProcessRun r = update.Run(pair.pcNs, QString::fromLatin1(NetnsPair::PcIf));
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
    EXPECT_TRUE(QDir(update.data.filePath(QStringLiteral("AutoUpdateKmaKmb"))).entryList(QDir::Files).isEmpty());

    // The adapter is back as it was: address, gateway route and resolver file.
    EXPECT_EQ(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
    EXPECT_TRUE(pair.PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")))
        << pair.PcRoutes().toStdString();
    EXPECT_EQ(pair.PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
}

} // namespace
