#include "core/netsetup/AdapterListLogic.h"
#include "core/netsetup/MyIpFinder.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

namespace {

DiscoveredAdapter Adapter(quint32 index, const QString& name, const QString& description, bool ethernet = true)
{
    DiscoveredAdapter a;
    a.Index = index;
    a.SystemName = name;
    a.Description = description;
    a.Ethernet = ethernet;
    return a;
}

struct CaptionCase
{
    const char* description;
    bool ethernet;
    const char* caption; // nullptr: not listed
};

TEST(AdapterListLogic, CaptionRules)
{
    // The text from the dash on is dropped with the space before it. An empty caption, as for "-
    // Miniport", still means the adapter is listed; only nullptr means it is left out.
    const CaptionCase cases[] = {
        {"Realtek PCIe GBE Family Controller - Packet Scheduler Miniport", true, "Realtek PCIe GBE Family Controller"},
        {"Intel(R) PRO/1000 MT", true, "Intel(R) PRO/1000 MT"},
        {"Intel Wireless WiFi Link 4965AGN", true, nullptr},
        {"Atheros wireless adapter", true, "Atheros wireless adapter"}, // the rule is case-exact
        {"Realtek PCIe GBE Family Controller", false, nullptr},
        {"- Miniport", true, ""},
        {"", true, "7"}, // no description: the index
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const auto caption = AdapterListLogic::CaptionFor(
            Adapter(7, QStringLiteral("{GUID}"), QString::fromUtf8(c.description), c.ethernet));
        // The fallback text in the last branch keeps a missing caption from passing for an empty
        // one.
        if (!c.caption)
            EXPECT_FALSE(caption.has_value());
        else
            EXPECT_EQ(caption.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.caption));
    }
}

TEST(AdapterListLogic, AppendKeepsSystemOrderSkipsWirelessAndTakesConnectionNamesAndDns)
{
    auto wired = Adapter(2, QStringLiteral("{B}"), QStringLiteral("Realtek PCIe GBE - Packet Scheduler Miniport"));
    wired.IpAddress = QStringLiteral("10.0.0.5");
    wired.IpMask = QStringLiteral("255.255.255.0");
    wired.Gateway = QStringLiteral("10.0.0.1");
    wired.DhcpEnabled = true;
    wired.DhcpServer = QStringLiteral("10.0.0.254");
    wired.ConnectionName = QStringLiteral("Подключение по локальной сети");
    wired.Dns = QStringLiteral("10.0.0.53");
    auto noConnection = Adapter(3, QStringLiteral("{C}"), QStringLiteral("Second NIC"));
    noConnection.DhcpEnabled = true;
    noConnection.DhcpServer = QStringLiteral("172.16.0.1");
    // Of the four, index 1 is dropped for its description and index 4 for not being Ethernet,
    // which leaves 2 and 3 in the order found.
    const QList<DiscoveredAdapter> found{Adapter(1, QStringLiteral("{A}"), QStringLiteral("Wireless LAN")), wired,
                                         Adapter(4, QStringLiteral("{D}"), QStringLiteral("Loopback"), false),
                                         noConnection};
    // The list starts as null: Append creates it on first use.
    std::unique_ptr<AdapterListType> list;
    const QStringList rows = AdapterListLogic::Append(list, found);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Realtek PCIe GBE"), QStringLiteral("Second NIC")}));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    const SIfcInfo& first = *list->at(0);
    EXPECT_EQ(first.AdapterName, QStringLiteral("{B}"));
    EXPECT_EQ(first.FriendlyName, QStringLiteral("Подключение по локальной сети"));
    EXPECT_EQ(first.Dns, QStringLiteral("10.0.0.53")); // the adapter's DNS server wins over the DHCP server
    EXPECT_EQ(first.Gateway, QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(first.DhcpEnabled);
    EXPECT_FALSE(first.Selected);
    const SIfcInfo& second = *list->at(1);
    EXPECT_TRUE(second.FriendlyName.isEmpty());
    EXPECT_EQ(second.Dns, QStringLiteral("172.16.0.1")); // no connection entry: the DHCP server stays
    // Commands need a name the system knows, so without a connection name the system name serves.
    EXPECT_EQ(AdapterListLogic::CommandName(second), QStringLiteral("{C}"));
    EXPECT_EQ(AdapterListLogic::CommandName(first), QStringLiteral("Подключение по локальной сети"));

    // A second entry of the page appends a second set.
    AdapterListLogic::Append(list, found);
    // Nothing is merged: two records from the first call and two more from this one.
    EXPECT_EQ(list->size(), 4);
}

TEST(AdapterListLogic, TheChangedAdapterIsListedWithItsSavedSettings)
{
    auto changedNow = Adapter(2, QStringLiteral("eth0"), QStringLiteral("eth0"));
    changedNow.IpAddress = QStringLiteral("192.168.1.2");
    changedNow.Gateway = QStringLiteral("192.168.1.1");
    changedNow.ConnectionName = QStringLiteral("eth0");
    changedNow.Dns = QStringLiteral("192.168.1.1");
    auto other = Adapter(3, QStringLiteral("eth1"), QStringLiteral("eth1"));
    other.IpAddress = QStringLiteral("172.16.0.9");
    SIfcInfo saved;
    saved.AdapterName = QStringLiteral("eth0");
    saved.IpAddress = QStringLiteral("10.0.0.5");
    saved.IpMask = QStringLiteral("255.255.255.0");
    saved.Gateway = QStringLiteral("10.0.0.1");
    saved.Dns = QStringLiteral("10.0.0.53");
    saved.DhcpEnabled = true;
    std::unique_ptr<AdapterListType> list;
    AdapterListLogic::Append(list, {changedNow, other});
    // Only this second call is given the saved record, yet rows 0 and 2 must both show it, so
    // records appended earlier are corrected too. Matching goes by the system name.
    AdapterListLogic::Append(list, {changedNow, other}, &saved);
    ASSERT_EQ(list->size(), 4);
    for (const int i : {0, 2}) {
        const SIfcInfo& r = *list->at(i);
        EXPECT_EQ(r.IpAddress, QStringLiteral("10.0.0.5"));
        EXPECT_EQ(r.Gateway, QStringLiteral("10.0.0.1"));
        EXPECT_EQ(r.Dns, QStringLiteral("10.0.0.53"));
        EXPECT_TRUE(r.DhcpEnabled);
        // The saved record has no connection name, so this one must come from the adapter as
        // found.
        EXPECT_EQ(r.FriendlyName, QStringLiteral("eth0"));
    }
    EXPECT_EQ(list->at(3)->IpAddress, QStringLiteral("172.16.0.9"));
}

TEST(AdapterListLogic, CaptionsThatWouldCollideAreToldApartBySystemName)
{
    struct Case
    {
        QStringList descriptions;
        QStringList rows;
    };
    // Both Realtek descriptions shorten to "Realtek GBE", so the system name is added to each; a
    // caption that is already unique, such as "Realtek", stays short.
    const Case cases[] = {
        {{QStringLiteral("Realtek GBE - Packet Scheduler Miniport"), QStringLiteral("Realtek GBE - WFP Miniport")},
         {QStringLiteral("Realtek GBE ({0})"), QStringLiteral("Realtek GBE ({1})")}},
        {{QStringLiteral("Intel PRO"), QStringLiteral("Intel PRO - Miniport"), QStringLiteral("Realtek")},
         {QStringLiteral("Intel PRO ({0})"), QStringLiteral("Intel PRO ({1})"), QStringLiteral("Realtek")}},
        {{QStringLiteral("Intel PRO"), QStringLiteral("Realtek")}, {QStringLiteral("Intel PRO"), QStringLiteral("Realtek")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.descriptions.join(QStringLiteral(" | ")).toStdString());
        // The index gives the system names {0}, {1} and {2} that the expected captions carry.
        QList<DiscoveredAdapter> found;
        for (int i = 0; i < c.descriptions.size(); ++i)
            found << Adapter(quint32(i), QStringLiteral("{%1}").arg(i), c.descriptions[i]);
        std::unique_ptr<AdapterListType> list;
        EXPECT_EQ(AdapterListLogic::Append(list, found), c.rows);
        // A second entry of the page lists them under the same captions, and a choice picks one adapter.
        EXPECT_EQ(AdapterListLogic::Append(list, found), c.rows);
        // The first caption belongs to {0}, and after two passes the list holds two such records,
        // so both must be marked and those of the other adapters not.
        const auto chosen = AdapterListLogic::Select(*list, c.rows.first());
        ASSERT_TRUE(chosen);
        for (const auto& r : *list)
            EXPECT_EQ(r->Selected, r->AdapterName == QStringLiteral("{0}")) << r->Caption.toStdString();
    }
}

TEST(AdapterListLogic, SelectMarksEveryRecordWithTheCaptionAndTheLastOneCounts)
{
    AdapterListType list;
    for (const char* caption : {"A", "B", "A"}) {
        auto r = std::make_shared<SIfcInfo>();
        r->Caption = QString::fromLatin1(caption);
        list << r;
    }
    // B is marked beforehand to show that a new choice clears the old one.
    list[1]->Selected = true;
    const auto chosen = AdapterListLogic::Select(list, QStringLiteral("A"));
    // Pointers are compared: the caller gets the listed record itself, so a change through it is
    // seen in the list.
    EXPECT_EQ(chosen, list[2]);
    EXPECT_TRUE(list[0]->Selected);
    EXPECT_FALSE(list[1]->Selected);
    EXPECT_EQ(AdapterListLogic::LastSelected(&list), list[2]);
    // An unknown caption clears the marks as well, so nothing stays selected.
    EXPECT_EQ(AdapterListLogic::Select(list, QStringLiteral("none")), nullptr);
    EXPECT_EQ(AdapterListLogic::LastSelected(&list), nullptr);
    EXPECT_EQ(AdapterListLogic::LastSelected(nullptr), nullptr);
}

TEST(AdapterListLogic, DnsFieldText)
{
    // Four numbers from 0 to 255 are needed, with no part empty: 256 is one too high, and five
    // parts are one too many.
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.1", true}, {"0.0.0.0", true},        {"", false},        {"192.168.1", false},
        {"192.168..1", false}, {"192.168.1.256", false}, {"8.8.8.x", false}, {"1.2.3.4.5", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(AdapterListLogic::DnsTextValid(QString::fromLatin1(text)), valid) << text;
}

TEST(MyIpFinder, PatternHasALiteralDotAfterTheThirdNumber)
{
    // Each dot stands in brackets so that it matches only a dot, and the fourth number is replaced
    // by .+, which needs at least one character.
    EXPECT_EQ(MyIpFinder::Pattern(QStringLiteral("192.168.0.1")), QStringLiteral("192[.]168[.]0[.].+"));
}

TEST(MyIpFinder, WholeStringMatch)
{
    struct Case
    {
        const char* terminal;
        QStringList addresses;
        const char* found; // nullptr: none
    };
    const Case cases[] = {
        {"192.168.1.1", {QStringLiteral("192.168.10.5")}, nullptr}, // another subnet that shares the text
        {"192.168.1.1", {QStringLiteral("192.168.10.5"), QStringLiteral("192.168.1.2")}, "192.168.1.2"},
        {"192.168.0.1",
         {QStringLiteral("10.0.0.1"), QStringLiteral("192.168.0.2"), QStringLiteral("192.168.0.3")},
         "192.168.0.2"},
        {"192.168.0.1", {QStringLiteral("192.168.0.")}, nullptr},   // nothing after the third dot
        {"192.168.0.1", {QStringLiteral("192x168x0x5")}, nullptr},  // dots are literal
        {"192.168.0.1", {QStringLiteral("1192.168.0.5")}, nullptr}, // whole string, not a search
        {"192.168.0.1", {QStringLiteral("0.0.0.0")}, nullptr},
    };
    for (const auto& c : cases) {
        const auto found = MyIpFinder::Find(QString::fromLatin1(c.terminal), c.addresses);
        if (c.found)
            EXPECT_EQ(found.value_or(QString()), QString::fromLatin1(c.found)) << c.terminal;
        else
            EXPECT_FALSE(found.has_value()) << c.terminal << " " << found.value_or(QString()).toStdString();
    }
}

TEST(MyIpFinder, RefreshKeepsTheStartPageAddressWhenNothingMatches)
{
    Session session;
    session.DevAddr = QStringLiteral("192.168.0.1");
    session.my_ip_addr = QStringLiteral("192.168.0.7");
    // No address fits the terminal's subnet, so the address already in the session must stay
    // rather than be emptied.
    MyIpFinder::RefreshMyIp(session, {QStringLiteral("10.1.1.1")});
    EXPECT_EQ(session.my_ip_addr, QStringLiteral("192.168.0.7"));
    MyIpFinder::RefreshMyIp(session, {QStringLiteral("10.1.1.1"), QStringLiteral("192.168.0.2")});
    EXPECT_EQ(session.my_ip_addr, QStringLiteral("192.168.0.2"));
    session.my_ip_addr = QStringLiteral("192.168.0.7");
    MyIpFinder::RefreshMyIp(session, {QStringLiteral("192.168.0.2")}, false, 87);
    EXPECT_EQ(session.my_ip_addr, QStringLiteral("192.168.0.7"));
}

} // namespace
