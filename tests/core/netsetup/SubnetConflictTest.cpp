#include "core/netsetup/KeptSettings.h"
#include "core/netsetup/SubnetConflict.h"

#include <gtest/gtest.h>

namespace {

DiscoveredAdapter Adapter(const QString& name, const QString& ip, const QString& mask,
                          const QStringList& addresses = {})
{
    DiscoveredAdapter a;
    a.SystemName = name;
    a.Ethernet = true;
    a.IpAddress = ip;
    a.IpMask = mask;
    a.Addresses = addresses;
    return a;
}

const QString kMask24 = QStringLiteral("255.255.255.0");

struct Case
{
    const char* what;
    QList<DiscoveredAdapter> adapters;
    QString ip = QStringLiteral("192.168.1.2");
    QString mask = QStringLiteral("255.255.255.0");
    QStringList kept;
    QStringList expected; // "name address kept?"
};

QStringList Lines(const QList<SubnetConflict>& conflicts)
{
    QStringList out;
    for (const SubnetConflict& c : conflicts)
        out << QStringLiteral("%1 %2%3").arg(c.adapterName, c.address, c.kept ? QStringLiteral(" kept") : QString());
    return out;
}

} // namespace

// Which other adapters hold an address in the subnet the chosen one ("eth0") is about to be moved into.
TEST(SubnetConflict, FindsEveryOtherAdapterWithAnAddressInTheTargetSubnet)
{
    const QList<Case> cases = {
        {"nothing else", {Adapter("eth0", "10.0.0.5", kMask24)}, {}, {}, {}, {}},
        {"the chosen adapter itself already there is no conflict",
         {Adapter("eth0", "192.168.1.2", kMask24)}, {}, {}, {}, {}},
        {"another adapter with the very address",
         {Adapter("eth0", "10.0.0.5", kMask24), Adapter("eth1", "192.168.1.2", kMask24)}, {}, {}, {},
         {"eth1 192.168.1.2/24"}},
        {"another adapter elsewhere in the subnet",
         {Adapter("eth1", "192.168.1.77", kMask24)}, {}, {}, {}, {"eth1 192.168.1.77/24"}},
        {"a narrower subnet inside the target one takes the terminal's route",
         {Adapter("eth1", "192.168.1.50", "255.255.255.128")}, {}, {}, {}, {"eth1 192.168.1.50/25"}},
        {"a wider subnet whose address lies outside the target is left to the more specific route",
         {Adapter("eth1", "192.168.0.5", "255.255.254.0")}, {}, {}, {}, {}},
        {"a neighbouring subnet", {Adapter("eth1", "192.168.2.2", kMask24)}, {}, {}, {}, {}},
        {"no address", {Adapter("eth1", "0.0.0.0", "0.0.0.0")}, {}, {}, {}, {}},
        {"a second address counts as the first does",
         {Adapter("eth1", "10.0.0.6", kMask24, {"10.0.0.6/24", "192.168.1.9/24"})}, {}, {}, {},
         {"eth1 192.168.1.9/24"}},
        {"loopback never", {Adapter("lo", "127.0.0.1", "255.0.0.0")}, "127.0.0.2", "255.0.0.0", {}, {}},
        {"a wireless adapter counts too",
         {[] {
             auto a = Adapter("wlan0", "192.168.1.30", kMask24);
             a.Ethernet = false;
             return a;
         }()},
         {}, {}, {}, {"wlan0 192.168.1.30/24"}},
        {"the kept one is told apart",
         {Adapter("eth1", "192.168.1.2", kMask24), Adapter("eth2", "192.168.1.3", kMask24)}, {}, {}, {"eth2"},
         {"eth1 192.168.1.2/24", "eth2 192.168.1.3/24 kept"}},
        {"a kept record of the chosen adapter is not a conflict",
         {Adapter("eth0", "192.168.1.2", kMask24)}, {}, {}, {"eth0"}, {}},
        {"the KMA subnet /16", {Adapter("eth1", "192.168.200.1", kMask24)}, "192.168.100.2", "255.255.0.0", {},
         {"eth1 192.168.200.1/24"}},
        {"a malformed mask finds nothing", {Adapter("eth1", "192.168.1.2", kMask24)}, {}, "255.0.255.0", {}, {}},
        {"a malformed target finds nothing", {Adapter("eth1", "192.168.1.2", kMask24)}, "192.168.1.x", {}, {}, {}},
        {"an adapter listed with junk for an address is skipped",
         {Adapter("eth1", "192.168.1.2", kMask24, {"junk", "192.168.1.256/24"})}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString ip = c.ip.isEmpty() ? QStringLiteral("192.168.1.2") : c.ip;
        const QString mask = c.mask.isEmpty() ? kMask24 : c.mask;
        EXPECT_EQ(Lines(SubnetConflict::Find(QStringLiteral("eth0"), ip, mask, c.adapters, c.kept)), c.expected);
    }
}

TEST(SubnetConflict, TheRefusalNamesEachAdapterItsAddressAndTheWayOut)
{
    const QList<SubnetConflict> conflicts = {{QStringLiteral("eth1"), QStringLiteral("192.168.1.2/24"), true},
                                             {QStringLiteral("wlan0"), QStringLiteral("192.168.1.30/24"), false}};
    const QString text = SubnetConflict::Refusal(conflicts, QStringLiteral("eth0"), QStringLiteral("192.168.1.2"),
                                                 kMask24);
    EXPECT_TRUE(text.contains(QStringLiteral("Сетевая карта eth0 не переведена в подсеть терминала 192.168.1.0/24")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("eth1 с адресом 192.168.1.2/24"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("kmctl restore --adapter eth1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("«Файл» → «Вернуть прежние настройки сетевой карты»")));
    EXPECT_TRUE(text.contains(QStringLiteral("wlan0 с адресом 192.168.1.30/24 (уберите с неё этот адрес")));
    // The way back of a kept adapter is not offered for one the program never changed.
    EXPECT_FALSE(text.contains(QStringLiteral("kmctl restore --adapter wlan0"))) << text.toStdString();
}

TEST(KeptSettings, TheOldSettingsInAFewWords)
{
    SIfcInfo fixed;
    fixed.AdapterName = QStringLiteral("eth0");
    fixed.IpAddress = QStringLiteral("10.9.8.7");
    fixed.IpMask = kMask24;
    fixed.Gateway = QStringLiteral("10.9.8.1");
    fixed.Dns = QStringLiteral("10.9.8.53");
    EXPECT_EQ(KeptSettings::Describe(fixed),
              QStringLiteral("адрес 10.9.8.7, маска 255.255.255.0, шлюз 10.9.8.1, DNS 10.9.8.53"));
    SIfcInfo dhcp = fixed;
    dhcp.DhcpEnabled = true;
    EXPECT_EQ(KeptSettings::Describe(dhcp), QStringLiteral("получение адреса по DHCP, DNS 10.9.8.53"));
    SIfcInfo none;
    none.AdapterName = QStringLiteral("eth0");
    none.IpAddress = QStringLiteral("0.0.0.0");
    EXPECT_EQ(KeptSettings::Describe(none), QStringLiteral("без адреса"));
    const QString farewell = KeptSettings::Farewell(fixed);
    EXPECT_TRUE(farewell.contains(QStringLiteral("kmctl restore --adapter eth0"))) << farewell.toStdString();
    EXPECT_TRUE(farewell.contains(KeptSettings::Describe(fixed)));
    EXPECT_TRUE(KeptSettings::Console(fixed).contains(QStringLiteral("kmctl restore --adapter eth0")));
}
