// An update with a stranger on the same cable: PC, terminal and stranger each in a namespace of their
// own, joined by a switch that floods every frame to every port, so the stranger sees the transfer and
// acknowledges each DATA block before the terminal can, asks for every file it sees asked for, and sends
// read requests, ACKs and ERRORs at the update's TFTP ports throughout. The update must finish and the
// stranger must get nothing but ERROR "Unknown transfer ID". Skipped where namespaces cannot be made.
#include "RevBUpdateBehindTheCable.h"
#include "SignalProcess.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Three cables into a hub: "kmlan0" in the PC namespace (starting at 10.9.8.7/24), "lan1" in the
// terminal's at 192.168.0.1/24, "lan0" in the stranger's at 192.168.0.66/24.
bool MakeHub(Netns::Lab& lab, QString& termNs, QString& strangerNs, QString& why)
{
    if (!lab.Create("nameserver 10.9.8.53\n", why))
        return false;
    termNs = lab.Prefix() + QStringLiteral("-term");
    strangerNs = lab.Prefix() + QStringLiteral("-strg");
    const QString hub = lab.Prefix() + QStringLiteral("-hub");
    for (const QString& ns : {termNs, strangerNs, hub})
        if (!Netns::Ip({QStringLiteral("netns"), QStringLiteral("add"), ns}, &why))
            return false;
    const auto ip = [&](const QString& command) {
        return Netns::Ip(command.split(QLatin1Char(' ')), &why);
    };
    if (!ip(QStringLiteral("-n %1 link add br0 type bridge ageing_time 0").arg(hub)))
        return false;
    const QList<std::pair<QString, QString>> ends = {
        {lab.pcNs, QStringLiteral("kmlan0")}, {termNs, QStringLiteral("lan1")}, {strangerNs, QStringLiteral("lan0")}};
    for (int i = 0; i < ends.size(); ++i) {
        const auto& [ns, dev] = ends.at(i);
        if (!ip(QStringLiteral("link add %1 netns %2 type veth peer name p%3 netns %4").arg(dev, ns).arg(i).arg(hub)) ||
            !ip(QStringLiteral("-n %1 link set p%2 master br0").arg(hub).arg(i)) ||
            !ip(QStringLiteral("-n %1 link set p%2 up").arg(hub).arg(i)) ||
            !ip(QStringLiteral("-n %1 link set %2 up").arg(ns, dev)) ||
            !ip(QStringLiteral("-n %1 link set lo up").arg(ns)))
            return false;
    }
    return ip(QStringLiteral("-n %1 link set br0 up").arg(hub)) &&
           ip(QStringLiteral("-n %1 address add 10.9.8.7/24 dev kmlan0").arg(lab.pcNs)) &&
           ip(QStringLiteral("-n %1 route add default via 10.9.8.1 dev kmlan0").arg(lab.pcNs)) &&
           ip(QStringLiteral("-n %1 address add 192.168.0.1/24 dev lan1").arg(termNs)) &&
           ip(QStringLiteral("-n %1 address add 192.168.0.66/24 dev lan0").arg(strangerNs));
}

TEST(StrangerOnTheCable, UpdateFinishesAndTheStrangerGetsOnlyUnknownTransferId)
{
    EnsureCoreApplication();
    Netns::Lab lab(QStringLiteral("kmstr"));
    QString termNs, strangerNs, why;
    if (!Netns::Available(why))
        GTEST_SKIP() << "network namespaces cannot be made here: " << why.toStdString();
    ASSERT_TRUE(MakeHub(lab, termNs, strangerNs, why)) << why.toStdString();

    // The rev.B terminal at its factory address, 50 times faster than real time like the PC side.
    QProcess sim;
    ASSERT_NO_FATAL_FAILURE(StartRevBTerminal(sim, termNs));

    QProcess stranger;
    stranger.setProcessChannelMode(QProcess::MergedChannels);
    stranger.start(QStringLiteral("ip"),
                   Netns::In(strangerNs, KmBin("bench_tftp_stranger"),
                             {QStringLiteral("--interface"), QStringLiteral("lan0"), QStringLiteral("--server"),
                              QStringLiteral("192.168.0.2"), QStringLiteral("--ports"), QStringLiteral("50100-50190/10"),
                              QStringLiteral("--seconds"), QStringLiteral("300"), QStringLiteral("--name"),
                              QStringLiteral("upgrader")}));
    ASSERT_TRUE(stranger.waitForStarted(5000));

    RevBUpdate update;
    const ProcessRun r = update.Run(lab.pcNs, QStringLiteral("kmlan0"));
    EXPECT_TRUE(SignalProcess(stranger, SIGTERM)) << "the process had already ended";
    ASSERT_TRUE(stranger.waitForFinished(10000));
    const QString heard = QString::fromUtf8(stranger.readAll());
    sim.terminate();
    sim.waitForFinished(5000);

    EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(report.value(QStringLiteral("Result")).toString(), QStringLiteral("updated")) << r.Out().toStdString();
    EXPECT_TRUE(report.value(QStringLiteral("FwAfter")).toString().startsWith(QStringLiteral("3.14.2")))
        << r.Out().toStdString();

    // The stranger was really on the cable: it saw the transfer and acknowledged blocks in flight, asked
    // for the files it saw asked for, and got nothing but refusals.
    EXPECT_EQ(stranger.exitCode(), 0) << heard.toStdString();
    const auto count = [&](const char* pattern) {
        const auto m = QRegularExpression(QString::fromLatin1(pattern)).match(heard);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    EXPECT_GT(count("saw ([0-9]+) DATA blocks"), 0) << heard.toStdString();
    EXPECT_GT(count("\\(([0-9]+) for a block just seen"), 0) << heard.toStdString();
    EXPECT_GT(count("answers: ([0-9]+) \"Unknown transfer ID\""), 0) << heard.toStdString();
    EXPECT_EQ(count("\"Unknown transfer ID\", ([0-9]+) other"), 0) << heard.toStdString();
    EXPECT_TRUE(heard.contains(QStringLiteral("stranger: saw a read request for "))) << heard.toStdString();
}

} // namespace
