#include "NetnsPairTest.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Text that is not JSON gives an empty array and no error, so callers check the exit status first
// and then what the list holds.
QJsonArray Adapters(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("adapters")).toArray();
}

// Read-only: the list of this machine holds no loopback and no ifb, and every adapter on a bus device that
// is no WiFi and no bridge or bond member.
TEST(KmctlAdapters, ListsTheWiredAdaptersOfThisMachine)
{
    EnsureCoreApplication();
    const ProcessRun r = RunProcess(KmBin("kmctl"), {QStringLiteral("adapters"), QStringLiteral("--json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QStringList listed;
    for (const auto& a : Adapters(r.Out()))
        listed << a.toObject().value(QStringLiteral("name")).toString();
    const QDir net(QStringLiteral("/sys/class/net"));
    // The entries of /sys/class/net are symbolic links to device folders, which QDir::Dirs
    // follows; plain files there, such as bonding_masters, are left out.
    for (const QString& name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        SCOPED_TRACE(name.toStdString());
        QFile type(net.filePath(name + QStringLiteral("/type")));
        // Type 1 is Ethernet in the kernel's numbering; loopback has another. A type that cannot
        // be read counts as not Ethernet.
        const bool ether = type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "1";
        const auto has = [&](const char* entry) {
            return QFileInfo::exists(net.filePath(name + QLatin1Char('/') + QLatin1String(entry)));
        };
        // Only the clear cases are checked. An Ethernet link without a bus device, such as a veth,
        // meets neither condition unless its name starts with ifb, so the test passes whether it
        // is listed or not and does not depend on the machine it runs on.
        if (ether && has("device") && !has("wireless") && !has("phy80211") && !has("master")) {
            EXPECT_TRUE(listed.contains(name));
        }
        if (!ether || name.startsWith(QStringLiteral("ifb"))) {
            EXPECT_FALSE(listed.contains(name));
        }
    }
    EXPECT_FALSE(listed.contains(QStringLiteral("lo")));
}

class KmctlNetns : public NetnsPairTest
{
protected:
    KmctlNetns()
        : NetnsPairTest("adapter tests")
    {
    }
};

// Beside the cable the namespace holds links a real PC or container host has too: none of them is listed.
TEST_F(KmctlNetns, AdaptersInsideANamespace)
{
    // The results of these commands are not checked, as a kernel may lack some of the kinds. One
    // that could not be made is simply absent, and the expected list stays the same.
    const QString others[][2] = {
        {QStringLiteral("kmdummy0"), QStringLiteral("dummy")},
        {QStringLiteral("kmifb0"), QStringLiteral("ifb")},
        {QStringLiteral("kmbr0"), QStringLiteral("bridge")},
        {QStringLiteral("kmbond0"), QStringLiteral("bond")},
    };
    for (const auto& o : others)
        RunProcess(QStringLiteral("ip"), {QStringLiteral("-n"), pair->pcNs, QStringLiteral("link"),
                                          QStringLiteral("add"), o[0], QStringLiteral("type"), o[1]});
    // A veth pair whose one end is a bridge port: that end is no adapter of its own.
    RunProcess(QStringLiteral("ip"), {QStringLiteral("-n"), pair->pcNs, QStringLiteral("link"), QStringLiteral("add"),
                                      QStringLiteral("kmport0"), QStringLiteral("type"), QStringLiteral("veth"),
                                      QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("kmport1")});
    // Needs both kmbr0 and kmport0 to exist. From here on kmport0 has a master, while its peer
    // kmport1 stays a free veth end and must be listed.
    RunProcess(QStringLiteral("ip"), {QStringLiteral("-n"), pair->pcNs, QStringLiteral("link"), QStringLiteral("set"),
                                      QStringLiteral("kmport0"), QStringLiteral("master"), QStringLiteral("kmbr0")});
    // Which kinds this kernel can make varies (dummy and bond are modules); the bridge is needed for the port.
    const ProcessRun links = RunProcess(
        QStringLiteral("ip"), {QStringLiteral("-n"), pair->pcNs, QStringLiteral("-o"), QStringLiteral("link")});
    // Without the bridge and its port the comparison below could not show that a port is left out.
    ASSERT_TRUE(links.Out().contains(QStringLiteral("kmbr0")) && links.Out().contains(QStringLiteral("kmport0")))
        << links.Out().toStdString();
    const ProcessRun r = RunProcess(QStringLiteral("ip"),
                                    pair->InPc(KmBin("kmctl"), {QStringLiteral("adapters"), QStringLiteral("--json")}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray list = Adapters(r.Out());
    QStringList names;
    for (const auto& a : list)
        names << a.toObject().value(QStringLiteral("name")).toString();
    // Compares the whole list, order included: one link too many fails as surely as a missing one.
    // The checks of the first entry below rely on kmlan0 coming first.
    EXPECT_EQ(names, (QStringList{QStringLiteral("kmlan0"), QStringLiteral("kmport1")}));
    ASSERT_FALSE(list.isEmpty());
    const QJsonObject a = list.at(0).toObject();
    EXPECT_EQ(a.value(QStringLiteral("name")).toString(), QStringLiteral("kmlan0"));
    EXPECT_EQ(a.value(QStringLiteral("address")).toString(), QStringLiteral("10.9.8.7"));
    EXPECT_EQ(a.value(QStringLiteral("mask")).toString(), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(a.value(QStringLiteral("gateway")).toString(), QStringLiteral("10.9.8.1"));
    EXPECT_EQ(a.value(QStringLiteral("dns")).toString(), QStringLiteral("10.9.8.53"));
    EXPECT_FALSE(a.value(QStringLiteral("dhcp")).toBool());
}

// The new user's road: identify a simulated KMB-RG on the other side of the cable, with the adapter
// moved into its subnet for the run and left as it was found. The template filled from the terminal
// takes the same road.
TEST_F(KmctlNetns, IdentifyThroughAMovedAdapterAndRestore)
{
    // The channels are merged so that the banner is found whichever stream it is written to.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral("ip"),
              {QStringLiteral("netns"), QStringLiteral("exec"), pair->termNs, KmBin("kmsim"), QStringLiteral("--type"),
               QStringLiteral("KMB-RG"), QStringLiteral("--address"), QStringLiteral("192.168.1.1"),
               QStringLiteral("--port"), QStringLiteral("80"), QStringLiteral("--time-scale"), QStringLiteral("0.01")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    QString banner;
    // Ends when the word is seen, when nothing arrives for 10 s or when the simulator exits; the
    // ASSERT below tells these apart and shows what was said.
    while (!banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
        banner += QString::fromUtf8(sim.readAll());
    ASSERT_TRUE(banner.contains(QStringLiteral("listening on 192.168.1.1:80"))) << banner.toStdString();

    // A verb with its own options, and a check of what it prints on standard output. The options
    // for adapter, type and time scale are the same for all and are added in the loop.
    struct Case
    {
        QStringList verb;
        std::function<void(const QString& out)> check;
    };
    const Case cases[] = {
        {{QStringLiteral("identify"), QStringLiteral("--json")},
         [](const QString& out) {
             // Parses the whole of standard output, so a progress message mixed into it would
             // leave facts empty and fail here. Those messages belong on standard error.
             const QJsonObject facts = QJsonDocument::fromJson(out.toUtf8()).object();
             EXPECT_EQ(facts.value(QStringLiteral("DevType")).toString(), QStringLiteral("KMB-RG"))
                 << out.toStdString();
             EXPECT_FALSE(facts.value(QStringLiteral("Name")).toString().isEmpty()) << out.toStdString();
         }},
        {{QStringLiteral("choices"), QStringLiteral("--from-device")},
         [](const QString& out) { EXPECT_TRUE(out.contains(QStringLiteral("# Терминал: "))) << out.toStdString(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb.join(QLatin1Char(' ')).toStdString());
        const ProcessRun r = RunProcess(
            QStringLiteral("ip"),
            pair->InPc(KmBin("kmctl"),
                       c.verb + QStringList{QStringLiteral("--adapter"), QString::fromLatin1(NetnsPair::PcIf),
                                            QStringLiteral("--type"), QStringLiteral("KMB-RG"),
                                            QStringLiteral("--time-scale"), QStringLiteral("0.01")}));
        EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
        c.check(r.Out());
        EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Изменены (KMB-RG)"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Восстановлены"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("DNS настройки: Восстановлены"))) << r.err.toStdString();

        // Checked inside the loop, so the second verb starts from settings known to be the
        // original ones and a failed restore is blamed on the verb that caused it.
        EXPECT_EQ(pair->PcAddresses(), QStringLiteral("10.9.8.7/24"));
        EXPECT_TRUE(pair->PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")));
        EXPECT_EQ(pair->PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
    }
    sim.terminate();
    sim.waitForFinished(5000);
}

// Every column of the plain table lines up, also under an adapter name of the longest kind.
TEST_F(KmctlNetns, TheAdapterTableAlignsLongNames)
{
    RunProcess(QStringLiteral("ip"), {QStringLiteral("-n"), pair->pcNs, QStringLiteral("link"), QStringLiteral("add"),
                                      QStringLiteral("kmverylongname0"), QStringLiteral("type"), QStringLiteral("veth"),
                                      QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("kmshort1")});
    const ProcessRun r = RunProcess(QStringLiteral("ip"), pair->InPc(KmBin("kmctl"), {QStringLiteral("adapters")}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.Out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.Out().toStdString();
    EXPECT_TRUE(r.Out().contains(QStringLiteral("kmverylongname0 "))) << r.Out().toStdString();
    const QString columns[] = {QStringLiteral("АДРЕС"), QStringLiteral("МАСКА"), QStringLiteral("ШЛЮЗ"),
                               QStringLiteral("DNS"),   QStringLiteral("DHCP"),  QStringLiteral("ОПИСАНИЕ")};
    for (const QString& column : columns) {
        const qsizetype at = lines[0].indexOf(column);
        ASSERT_GT(at, 0);
        for (const QString& line : lines.mid(1))
            EXPECT_TRUE(line.at(at - 1) == QLatin1Char(' ') && line.at(at) != QLatin1Char(' '))
                << column.toStdString() << " is out of line in:\n"
                << r.Out().toStdString();
    }
}

TEST_F(KmctlNetns, ATerminalThatDoesNotAnswerEndsTheRunAndTheAdapterComesBack)
{
    ASSERT_TRUE(pair->SetTerminalLink(false));
    const ProcessRun r = RunProcess(
        QStringLiteral("ip"),
        pair->InPc(KmBin("kmctl"), {QStringLiteral("identify"), QStringLiteral("--adapter"),
                                    QString::fromLatin1(NetnsPair::PcIf), QStringLiteral("--type"),
                                    QStringLiteral("KMB-RG"), QStringLiteral("--time-scale"), QStringLiteral("0.01")}));
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Ошибка"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("терминал 192.168.1.1 не отвечает через kmlan0"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевые настройки: Восстановлены"))) << r.err.toStdString();
    EXPECT_TRUE(r.Out().isEmpty()) << r.Out().toStdString();
    EXPECT_EQ(pair->PcAddresses(), QStringLiteral("10.9.8.7/24"));
    EXPECT_EQ(pair->PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
}

TEST_F(KmctlNetns, AnAdapterThatDoesNotExistIsRefused)
{
    const ProcessRun r = RunProcess(
        QStringLiteral("ip"),
        pair->InPc(KmBin("kmctl"), {QStringLiteral("identify"), QStringLiteral("--adapter"), QStringLiteral("nosuch0"),
                                    QStringLiteral("--type"), QStringLiteral("KMB-RG")}));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("проводной сетевой карты nosuch0 нет"))) << r.err.toStdString();
    EXPECT_EQ(pair->PcAddresses(), QStringLiteral("10.9.8.7/24"));
}

} // namespace
