#include "core/netsetup/IprouteCommands.h"
#include "core/netsetup/NetshCommands.h"
#include "core/netsetup/NmcliCommands.h"
#include "core/netsetup/ResolvConf.h"

#include <gtest/gtest.h>

namespace {

// One line per command, so a changed order shows as a difference; an empty list gives an empty
// string.
QString Text(const NetCommandList& list)
{
    QStringList lines;
    for (const auto& c : list)
        lines << c.ToText();
    return lines.join(QLatin1Char('\n'));
}

// The mask is 8 + 8 + 7 = 23 bits long, unlike the /24 used for the changes, so a restore that
// took the wrong mask would show in the expected text.
SIfcInfo Adapter(const QString& name, const QString& friendly = QString())
{
    SIfcInfo a;
    a.AdapterName = name;
    a.FriendlyName = friendly;
    a.IpAddress = QStringLiteral("10.0.0.5");
    a.IpMask = QStringLiteral("255.255.254.0");
    a.Gateway = QStringLiteral("10.0.0.1");
    a.Dns = QStringLiteral("10.0.0.53");
    return a;
}

SIfcInfo Dhcp(SIfcInfo a)
{
    a.DhcpEnabled = true;
    return a;
}

TEST(NetshCommands, ChangeAndRestoreLines)
{
    const NetshCommands netsh;
    // Both names are set and differ, which shows that the connection name is preferred to the
    // system name.
    const auto lan = Adapter(QStringLiteral("{GUID}"), QStringLiteral("Подключение по локальной сети"));
    const QString exe = QStringLiteral("C:\\Windows\\System32\\netsh.exe");
    struct Case
    {
        NetCommandList commands;
        QString text;
    };
    const Case cases[] = {
        {netsh.SetAddress(lan, QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"),
                          QStringLiteral("192.168.1.1")),
         exe + QStringLiteral(" interface ip set address \"Подключение по локальной сети\" static 192.168.1.2 "
                              "255.255.255.0 192.168.1.1 1")},
        {netsh.SetDns(lan, QStringLiteral("192.168.1.1")),
         exe + QStringLiteral(" interface ip set dns \"Подключение по локальной сети\" static 192.168.1.1")},
        {netsh.RestoreAddress(lan),
         exe + QStringLiteral(" interface ip set address \"Подключение по локальной сети\" static 10.0.0.5 "
                              "255.255.254.0 10.0.0.1 1")},
        {netsh.RestoreDns(lan),
         exe + QStringLiteral(" interface ip set dns \"Подключение по локальной сети\" static 10.0.0.53")},
        // DHCP comes back as DHCP.
        {netsh.RestoreAddress(Dhcp(lan)),
         exe + QStringLiteral(" interface ip set address \"Подключение по локальной сети\" dhcp")},
        {netsh.RestoreDns(Dhcp(lan)),
         exe + QStringLiteral(" interface ip set dns \"Подключение по локальной сети\" dhcp")},
        // No name read: the system name; no DNS: none rather than an empty static server.
        {netsh.RestoreDns([] {
             auto a = Adapter(QStringLiteral("{GUID}"));
             a.Dns.clear();
             return a;
         }()),
         exe + QStringLiteral(" interface ip set dns {GUID} static none")},
        // A name with a quote cannot end the argument early.
        {netsh.SetDns(Adapter(QStringLiteral("x"), QStringLiteral("LAN \"2\" & del")), QStringLiteral("1.2.3.4")),
         exe + QStringLiteral(" interface ip set dns \"LAN \\\"2\\\" & del\" static 1.2.3.4")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.commands), c.text);
    // The name is one argument, whatever it holds.
    EXPECT_EQ(
        netsh.SetDns(Adapter(QStringLiteral("x"), QStringLiteral("a b")), QStringLiteral("1.1.1.1"))[0].arguments,
        (QStringList{QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("set"), QStringLiteral("dns"),
                     QStringLiteral("a b"), QStringLiteral("static"), QStringLiteral("1.1.1.1")}));
}

TEST(NetCommand, WindowsQuotingOfBackslashes)
{
    // A backslash that stands before no quote is kept as it is, and without a space the argument
    // needs no quotes.
    EXPECT_EQ(NetCommand::WindowsQuote(QStringLiteral("a\\b")), QStringLiteral("a\\b"));
    // The last backslash is doubled since it now stands before the closing quote, which it would
    // otherwise escape.
    EXPECT_EQ(NetCommand::WindowsQuote(QStringLiteral("a b\\")), QStringLiteral("\"a b\\\\\""));
    // One backslash before a quote becomes three: two for the backslash itself and one to escape
    // the quote.
    EXPECT_EQ(NetCommand::WindowsQuote(QStringLiteral("a\\\"b")), QStringLiteral("\"a\\\\\\\"b\""));
    // An empty argument needs its quotes, or it would vanish from the command line and shift those
    // after it.
    EXPECT_EQ(NetCommand::WindowsQuote(QString()), QStringLiteral("\"\""));
}

TEST(NmcliCommands, ChangeAndRestoreLines)
{
    const NmcliCommands nm;
    const auto eth = Adapter(QStringLiteral("eth 0"));
    EXPECT_EQ(Text(nm.SetAddress(eth, QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"),
                                 QStringLiteral("192.168.1.1"))),
              QStringLiteral("nmcli device modify 'eth 0' ipv4.method manual ipv4.addresses 192.168.1.2/24 "
                             "ipv4.gateway 192.168.1.1"));
    EXPECT_EQ(Text(nm.SetDns(eth, QStringLiteral("192.168.1.1"))),
              QStringLiteral("nmcli device modify 'eth 0' ipv4.dns 192.168.1.1"));
    EXPECT_EQ(Text(nm.SetAddressAndDns(eth, QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"),
                                       QStringLiteral("0.0.0.0"), QStringLiteral("192.168.1.1"))),
              QStringLiteral("nmcli device modify 'eth 0' ipv4.method manual ipv4.addresses 192.168.1.2/24 "
                             "ipv4.gateway '' ipv4.dns 192.168.1.1"));
    // The restore is the profile applied again, whatever the listed settings say, for DHCP as for a
    // static address: one command in all.
    for (const SIfcInfo& saved : {eth, Dhcp(eth)}) {
        EXPECT_EQ(Text(nm.RestoreAddress(saved)), QStringLiteral("nmcli device reapply 'eth 0'"));
        EXPECT_TRUE(nm.RestoreDns(saved).isEmpty());
    }
    const auto quoted = Adapter(QStringLiteral("it's;rm -rf"));
    EXPECT_EQ(Text(nm.SetDns(quoted, QStringLiteral("1.2.3.4"))),
              QStringLiteral("nmcli device modify 'it'\\''s;rm -rf' ipv4.dns 1.2.3.4"));
    EXPECT_EQ(nm.SetDns(quoted, QStringLiteral("1.2.3.4"))[0].arguments.at(2), QStringLiteral("it's;rm -rf"));
}

TEST(IprouteCommands, ChangeAndRestoreLines)
{
    IprouteCommands ip;
    const auto eth = Adapter(QStringLiteral("my eth"));
    // The old addresses go first, and the link is brought up before the route, because the kernel
    // refuses a route through a link that is down.
    EXPECT_EQ(Text(ip.SetAddress(eth, QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"),
                                 QStringLiteral("192.168.1.1"))),
              QStringLiteral("ip -4 address flush dev 'my eth'\n"
                             "ip address add 192.168.1.2/24 dev 'my eth'\n"
                             "ip link set dev 'my eth' up\n"
                             "ip route append default via 192.168.1.1 dev 'my eth' metric 1"));
    // Without a snapshot: the record's address and gateway.
    EXPECT_EQ(Text(ip.RestoreAddress(eth)),
              QStringLiteral("ip -4 address flush dev 'my eth'\n"
                             "ip address add 10.0.0.5/23 dev 'my eth'\n"
                             "ip route append default via 10.0.0.1 dev 'my eth' metric 0"));
    // With one: every address and gateway route it held; the first snapshot stays.
    ip.KeepSnapshot(QStringLiteral("my eth"),
                    {{{QStringLiteral("10.0.0.5/23"), 3000, 1500}, {QStringLiteral("10.0.7.7/32")}},
                     {{QStringLiteral("0.0.0.0/0"), QStringLiteral("10.0.0.1"), 100},
                      {QStringLiteral("172.16.0.0/12"), QStringLiteral("10.0.0.2"), 5}}});
    ip.KeepSnapshot(QStringLiteral("my eth"), {{{QStringLiteral("192.168.1.2/24")}}, {}});
    EXPECT_EQ(Text(ip.RestoreAddress(eth)),
              QStringLiteral("ip -4 address flush dev 'my eth'\n"
                             "ip address add 10.0.0.5/23 dev 'my eth' valid_lft 3000 preferred_lft 1500\n"
                             "ip address add 10.0.7.7/32 dev 'my eth'\n"
                             "ip route append default via 10.0.0.1 dev 'my eth' metric 100\n"
                             "ip route append 172.16.0.0/12 via 10.0.0.2 dev 'my eth' metric 5"));
    // An adapter that had nothing gets nothing back.
    SIfcInfo empty;
    empty.AdapterName = QStringLiteral("eth1");
    empty.IpAddress = QStringLiteral("0.0.0.0");
    EXPECT_EQ(Text(ip.RestoreAddress(empty)), QStringLiteral("ip -4 address flush dev eth1"));
}

TEST(IprouteCommands, DnsThroughSystemdResolved)
{
    IprouteCommands ip;
    const auto eth = Adapter(QStringLiteral("eth0"));
    EXPECT_TRUE(ip.SetDns(eth, QStringLiteral("192.168.1.1")).isEmpty()); // the resolver file then
    EXPECT_TRUE(ip.RestoreDns(eth).isEmpty());
    ip.SetUseResolved(true);
    EXPECT_EQ(Text(ip.SetDns(eth, QStringLiteral("192.168.1.1"))), QStringLiteral("resolvectl dns eth0 192.168.1.1"));
    EXPECT_EQ(Text(ip.RestoreDns(eth)), QStringLiteral("resolvectl revert eth0"));
    // Static or DHCP makes no difference here: revert drops the servers set on the link, so no old
    // value has to be passed.
    EXPECT_EQ(Text(ip.RestoreDns(Dhcp(eth))), QStringLiteral("resolvectl revert eth0"));
}

TEST(ResolvConf, NameserverLines)
{
    // Two server lines are replaced by a single one in their place, and the other lines keep their
    // order.
    const QString text =
        QStringLiteral("# generated\nsearch lan\nnameserver 10.0.0.53\nnameserver 10.0.0.54\noptions x\n");
    EXPECT_EQ(ResolvConf::WithNameserver(text, QStringLiteral("192.168.1.1")),
              QStringLiteral("# generated\nsearch lan\nnameserver 192.168.1.1\noptions x\n"));
    // With no server line to replace, one is added at the end; an empty address, as below, only
    // removes.
    EXPECT_EQ(ResolvConf::WithNameserver(QStringLiteral("search lan\n"), QStringLiteral("192.168.1.1")),
              QStringLiteral("search lan\nnameserver 192.168.1.1\n"));
    EXPECT_EQ(ResolvConf::WithNameserver(text, QString()), QStringLiteral("# generated\nsearch lan\noptions x\n"));
    // The IPv6 server is passed over and the trailing comment cut off; a commented-out line gives
    // nothing.
    EXPECT_EQ(ResolvConf::FirstNameserver(QStringLiteral("nameserver fe80::1\nnameserver 10.0.0.53 # x\n")),
              QStringLiteral("10.0.0.53"));
    EXPECT_EQ(ResolvConf::FirstNameserver(QStringLiteral("# nameserver 1.1.1.1\n")), QString());
}

} // namespace
