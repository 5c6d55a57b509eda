#include "core/configure/choices/ConfigChoices.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/ConfigSummary.h"

#include <gtest/gtest.h>

using namespace ConfigChoices;
using ChoiceRules::PortPair;

namespace {

TEST(PortRolesPage, ForwardShowCopiesTheListsThenSetsTheTypesDisplay)
{
    struct Case
    {
        QString type;
        bool usePortRoles;
        std::array<int, 4> storedLan; // copied from the lists as they stood
        std::array<int, 4> shownLan;  // what the lists show afterwards
        std::array<bool, 4> lanEnabled;
        bool notice;
        bool skip;
    };
    const Case cases[] = {
        {DevTypes::KmaRg, false, {0, 2, 1, 0}, {0, 2, 1, 0}, {false, true, true, true}, false, false},
        {DevTypes::KmaRgRevB, false, {0, 2, 1, 0}, {0, 2, 1, 0}, {false, true, true, true}, false, false},
        {DevTypes::KmbRg, false, {0, 2, 1, 0}, {0, 0, 0, 0}, {false, false, false, false}, true, false},
        {DevTypes::KmbRg, true, {0, 2, 1, 0}, {0, 0, 1, 1}, {true, true, true, true}, true, false},
        {DevTypes::KmbRgRevB, false, {0, 2, 1, 0}, {0, 0, 0, 0}, {false, false, false, false}, true, false},
        {DevTypes::KmbRgRevC, false, {0, 2, 1, 0}, {0, 0, 0, 0}, {false, false, false, false}, true, false},
        {DevTypes::Kmb2, false, {0, 2, 1, 0}, {1, 2, 0, 0}, {false, false, false, false}, true, true},
    };
    for (const auto& c : cases) {
        TDevice d;
        d.HasPhone = true;
        d.UsePortRoles = c.usePortRoles;
        d.DcTcpPortMin = QStringLiteral("9");
        d.DcTcpPortMax = QStringLiteral("99");
        PortBoxes shown = DesignPortBoxes(PortLayoutFor(c.type));
        shown.lan = {0, 2, 1, 0};
        shown.phone = {1, 0};
        const PortRolesView view = PortRolesShown(d, c.type, shown);
        const std::string name = c.type.toStdString() + (c.usePortRoles ? " roles" : "");
        EXPECT_EQ(d.LanRole, c.storedLan) << name;
        EXPECT_EQ(view.boxes.lan, c.shownLan) << name;
        EXPECT_EQ(view.boxes.lanEnabled, c.lanEnabled) << name;
        EXPECT_EQ(view.kmbNotice, c.notice) << name;
        EXPECT_EQ(view.skipPhoneAndWifi, c.skip) << name;
        EXPECT_EQ(d.PhoneRole, (std::array<int, 2>{1, 0})) << name;
        EXPECT_EQ(view.boxes.phoneEnabled[0], c.type != DevTypes::Kmb2) << name;
        // The DC++ minima start over on every forward show; the maxima stay until page 11.
        EXPECT_EQ(d.DcTcpPortMin, QStringLiteral("1234")) << name;
        EXPECT_EQ(d.DcUdpPortMin, QStringLiteral("1235")) << name;
        EXPECT_EQ(d.DcTcpPortMax, QStringLiteral("99")) << name;
    }
}

// Lists left over from another terminal cannot give LAN 1 of a KMA type to anything but the PC; a KMB-2
// that may not forward ports leads past page 11.
TEST(PortRolesPage, KmaLan1StaysThePcsAndKmb2SkipsPortsItCannotForward)
{
    for (const QString& type : {DevTypes::KmaRg, DevTypes::KmaRgRevB}) {
        TDevice d;
        PortBoxes leftOver = DesignPortBoxes(PortLayout::Standard);
        leftOver.lan = {1, 0, 0, 0};
        leftOver.lanEnabled.fill(false);
        const PortRolesView view = PortRolesShown(d, type, leftOver);
        EXPECT_EQ(d.LanRole[0], 0) << type.toStdString();
        EXPECT_EQ(view.boxes.lan[0], 0) << type.toStdString();
        EXPECT_FALSE(view.boxes.lanEnabled[0]) << type.toStdString();
    }
    struct Case
    {
        bool internet, p2p;
        int from, to;
    };
    for (const Case c : {Case{true, true, 8, 11}, Case{true, false, 8, 12}, Case{false, false, 7, 12}}) {
        TDevice d;
        d.UseInternet = c.internet;
        d.UseP2p = c.p2p;
        const PortRolesView view = PortRolesShown(d, DevTypes::Kmb2, DesignPortBoxes(PortLayout::Kmb2));
        EXPECT_TRUE(view.skipPhoneAndWifi);
        EXPECT_EQ(view.skipFrom, c.from) << c.internet << c.p2p;
        EXPECT_EQ(view.afterInternet, c.to) << c.internet << c.p2p;
    }
}

// A phone port that becomes used drops the "100"/"101" an unused port was given; a real number stays.
TEST(PortRolesPage, APhonePortThatBecomesUsedStartsWithoutAPlaceholderNumber)
{
    TDevice d;
    d.HasPhone = true;
    d.PhoneRole = {1, 0};
    PhonesShown(d, DevTypes::KmaRg);
    EXPECT_EQ(d.PhoneNumber[1], QStringLiteral("101"));
    PhoneBoxChanged(d, 1, 1);
    EXPECT_EQ(d.PhoneNumber[1], QString());
    d.PhoneNumber[1] = QStringLiteral("101");
    d.PhonePass[1] = QStringLiteral("pw"); // the subscriber's own number "101", given with its password
    PhoneBoxChanged(d, 1, 0);
    PhoneBoxChanged(d, 1, 1);
    EXPECT_EQ(d.PhoneNumber[1], QStringLiteral("101"));
    // The same when the lists are copied on a forward show.
    d.PhoneRole = {0, 0};
    PhonesShown(d, DevTypes::KmaRg);
    PortBoxes shown = DesignPortBoxes(PortLayout::Standard);
    shown.phone = {1, 1};
    PortRolesShown(d, DevTypes::KmaRg, shown);
    EXPECT_EQ(d.PhoneNumber, (std::array<QString, 2>{QString(), QString()}));
}

TEST(PortsPage, NextWaitsForEveryPairInOrder)
{
    TDevice d;
    EXPECT_TRUE(PortsNextVisible(d));
    d.DcTcpPortMin = QStringLiteral("2000");
    d.DcTcpPortMax = QStringLiteral("1000");
    EXPECT_TRUE(PortPairRed(d, PortPair::DcTcp));
    // A valid change of another pair does not let the inverted one through.
    const PortMaxResult r = PortMaxChanged(d, PortPair::DcUdp, QStringLiteral("5"));
    EXPECT_FALSE(r.nextVisible);
    EXPECT_FALSE(r.red);
    d.DcUdpPortMin = QStringLiteral("5");
    EXPECT_FALSE(PortsNextVisible(d));
    d.DcTcpPortMax.clear();
    EXPECT_FALSE(PortPairRed(d, PortPair::DcTcp)); // emptied: no longer red, but not complete either
    EXPECT_FALSE(PortsNextVisible(d));
    d.DcTcpPortMax = QStringLiteral("02000");
    EXPECT_TRUE(PortsNextVisible(d));
}

TEST(PortRolesPage, WithoutTelephonyThePhoneListsAreOffAndRolesKept)
{
    TDevice d;
    d.PhoneRole = {1, 1};
    PortBoxes shown = DesignPortBoxes(PortLayout::Standard);
    const PortRolesView view = PortRolesShown(d, DevTypes::KmaRg, shown);
    EXPECT_EQ(d.PhoneRole, (std::array<int, 2>{1, 1}));
    EXPECT_EQ(view.boxes.phoneEnabled, (std::array<bool, 2>{false, false}));
}

TEST(PortRolesPage, DesignSelections)
{
    const PortBoxes standard = DesignPortBoxes(PortLayout::Standard);
    EXPECT_EQ(standard.lan, (std::array<int, 4>{0, 0, 1, 1}));
    EXPECT_FALSE(standard.lanEnabled[0]);
    EXPECT_EQ(standard.phone, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(DesignPortBoxes(PortLayout::KmbRevC).lan, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(PortLayoutFor(DevTypes::KmbRgRevB), PortLayout::Standard);
    EXPECT_EQ(PortLayoutFor(DevTypes::KmbRgRevC), PortLayout::KmbRevC);
    EXPECT_EQ(PortLayoutFor(DevTypes::Kmb2), PortLayout::Kmb2);
}

TEST(PhonesPage, ShowResetsUnusedPortsAndTheDomain)
{
    struct Case
    {
        std::array<int, 2> roles;
        std::array<const char*, 2> numbers;
        std::array<const char*, 2> passwords;
        const char* domain;
        bool domainEnabled;
        bool next;
    };
    const Case cases[] = {
        {{1, 1}, {"11", "22"}, {"p1", "p2"}, "dom", true, true},
        {{1, 0}, {"11", "101"}, {"p1", ""}, "", true, false},
        {{0, 1}, {"100", "22"}, {"", "p2"}, "", true, false},
        {{0, 0}, {"100", "101"}, {"", ""}, "", false, true},
    };
    for (const auto& c : cases) {
        TDevice d;
        d.HasPhone = true;
        d.PhoneRole = c.roles;
        d.PhoneNumber = {QStringLiteral("11"), QStringLiteral("22")};
        d.PhonePass = {QStringLiteral("p1"), QStringLiteral("p2")};
        d.SipDomain = QStringLiteral("dom");
        const PhonesView view = PhonesShown(d, DevTypes::KmbRg);
        const std::string name = std::to_string(c.roles[0]) + std::to_string(c.roles[1]);
        EXPECT_EQ(d.PhoneNumber[0], QString::fromUtf8(c.numbers[0])) << name;
        EXPECT_EQ(d.PhoneNumber[1], QString::fromUtf8(c.numbers[1])) << name;
        EXPECT_EQ(d.PhonePass[0], QString::fromUtf8(c.passwords[0])) << name;
        EXPECT_EQ(d.PhonePass[1], QString::fromUtf8(c.passwords[1])) << name;
        EXPECT_EQ(d.SipDomain, QString::fromUtf8(c.domain)) << name;
        EXPECT_EQ(view.domainEnabled, c.domainEnabled) << name;
        EXPECT_EQ(view.nextVisible, c.next) << name;
        EXPECT_EQ(view.captions[0], QStringLiteral("Phone 0"));
    }
    TDevice d;
    EXPECT_EQ(PhonesShown(d, DevTypes::KmbRgRevC).captions,
              (std::array<QString, 2>{QStringLiteral("Phone 1"), QStringLiteral("Phone 2")}));
}

TEST(WifiPage, SwitchingOffClearsTheKeyOnlyAndOnTakesTheModeName)
{
    TDevice d;
    d.Ssid = QStringLiteral("net");
    d.WifiSecMode = 1;
    d.WifiKey = QStringLiteral("abcde");
    d.WifiOn = true;
    WifiSwitchedOff(d);
    EXPECT_FALSE(d.WifiOn);
    EXPECT_EQ(d.WifiKey, QString());
    EXPECT_EQ(d.Ssid, QStringLiteral("net"));
    EXPECT_EQ(d.WifiSecMode, 1);
    WifiSwitchedOn(d);
    EXPECT_TRUE(d.WifiOn);
    EXPECT_EQ(d.WifiSecName, QStringLiteral("WEP"));
    EXPECT_EQ(d.WifiKey, QString());
}

TEST(WifiPage, ModeChoiceWritesIndexAndTextAndOffClearsTheKey)
{
    const char* names[] = {"Выкл", "WEP", "WPA", "WPA2", "WPA и WPA2"};
    for (int mode = 4; mode >= 0; --mode) {
        TDevice d;
        d.WifiKey = QStringLiteral("secret123");
        const WifiModeView look = WifiModeChosen(d, mode);
        EXPECT_EQ(d.WifiSecMode, mode);
        EXPECT_EQ(d.WifiSecName, QString::fromUtf8(names[mode]));
        EXPECT_EQ(d.WifiKey.isEmpty(), mode == 0);
        EXPECT_EQ(look.keyEnabled, mode != 0);
        EXPECT_EQ(look.infoRed, mode == 0);
    }
    EXPECT_EQ(WifiModeLook(0).info, QStringLiteral("Отсутствует"));
    EXPECT_EQ(WifiModeLook(3).info, QStringLiteral("Рекомендуемый"));
    EXPECT_EQ(WifiModeLook(2).info, QString());
}

TEST(PortsPage, MinimumCopiesItselfAndOutOfRangeIsRejected)
{
    TDevice d;
    auto typed = [&d](const QString& text) {
        const PortMinResult r = PortMinChanged(d, PortPair::DcTcp, text);
        if (r.copyToMax)
            PortMaxChanged(d, PortPair::DcTcp, text);
        return r;
    };
    typed(QStringLiteral("5"));
    EXPECT_EQ(d.DcTcpPortMin, QStringLiteral("5"));
    EXPECT_EQ(d.DcTcpPortMax, QStringLiteral("5"));
    typed(QStringLiteral("050"));
    EXPECT_EQ(d.DcTcpPortMin, QStringLiteral("050"));
    EXPECT_EQ(d.DcTcpPortMax, QStringLiteral("050"));
    EXPECT_TRUE(typed(QStringLiteral("70000")).rejected);
    EXPECT_EQ(d.DcTcpPortMin, QStringLiteral("050")); // the page then empties the field
    typed(QString());
    EXPECT_EQ(d.DcTcpPortMin, QString());
    EXPECT_EQ(d.DcTcpPortMax, QStringLiteral("050"));
    EXPECT_EQ(d.TorrentPortMin, QString());
}

TEST(PortsPage, MaximumJudgesOrderAndRange)
{
    struct Case
    {
        const char* min;
        const char* max;
        bool judged, red, next, rejected;
        const char* stored;
    };
    const Case cases[] = {
        {"100", "200", true, false, true, false, "200"},
        {"100", "100", true, false, true, false, "100"},
        {"100", "99", true, true, false, false, "99"},
        {"100", "065535", true, false, true, false, "065535"},
        {"100", "65536", true, false, false, true, "old"},
        {"", "300", true, false, false, false, "300"}, // no minimum yet: kept, Next waits
        {"100", "", false, false, false, false, ""},
    };
    for (const auto& c : cases) {
        TDevice d;
        d.TorrentPortMin = QString::fromUtf8(c.min);
        d.TorrentPortMax = QStringLiteral("old");
        const PortMaxResult r = PortMaxChanged(d, PortPair::Torrent, QString::fromUtf8(c.max));
        const std::string name = std::string(c.min) + ".." + c.max;
        EXPECT_EQ(r.judged, c.judged) << name;
        EXPECT_EQ(r.red, c.red) << name;
        EXPECT_EQ(r.nextVisible, c.next) << name;
        EXPECT_EQ(r.rejected, c.rejected) << name;
        EXPECT_EQ(d.TorrentPortMax, QString::fromUtf8(c.stored)) << name;
    }
}

TEST(Summary, PortLabelsPerType)
{
    struct Case
    {
        QString type;
        bool usePortRoles;
        std::array<const char*, 4> lan;
        std::array<bool, 4> visible;
        const char* caption0;
    };
    const Case cases[] = {
        {DevTypes::KmaRg, false, {"ПК", "STB", "VoIP", "---"}, {true, true, true, true}, "Phone 0"},
        {DevTypes::KmaRgRevB, false, {"ПК", "STB", "VoIP", "---"}, {true, true, true, true}, "Phone 0"},
        {DevTypes::KmbRg, false, {" ", " ", " ", " "}, {true, true, true, true}, "Phone 0"},
        {DevTypes::KmbRg, true, {"ПК", "STB", "VoIP", "---"}, {true, true, true, true}, "Phone 0"},
        {DevTypes::KmbRgRevB, false, {" ", " ", " ", " "}, {true, true, true, true}, "Phone 0"},
        {DevTypes::KmbRgRevC, false, {" ", " ", " ", " "}, {true, true, true, true}, "Phone 1"},
        {DevTypes::Kmb2, false, {" ", "STB", " ", "---"}, {true, false, true, false}, "Phone 0"},
    };
    for (const auto& c : cases) {
        TDevice d;
        d.LanRole = {0, 1, 2, 7};
        d.UsePortRoles = c.usePortRoles;
        const ConfigSummary s = BuildConfigSummary(c.type, d);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.lanLabels[i], QString::fromUtf8(c.lan[i])) << c.type.toStdString() << " LAN " << i + 1;
            EXPECT_EQ(s.lanLabelsVisible[i], c.visible[i]) << c.type.toStdString() << " LAN " << i + 1;
        }
        EXPECT_EQ(s.phoneCaptions[0], QString::fromUtf8(c.caption0));
        EXPECT_EQ(s.layout, PortLayoutFor(c.type));
    }
}

TEST(Summary, PhonesInternetPortsAndWifi)
{
    TDevice d;
    d.HasPhone = true;
    d.PhoneRole = {1, 0};
    d.PhoneNumber = {QStringLiteral("5551"), QStringLiteral("101")};
    d.PhonePass = {QStringLiteral("pw"), QString()};
    d.SipDomain = QStringLiteral("sip.example");
    d.UseInternet = true;
    d.PppoeLogin = QStringLiteral("login");
    d.PppoePass = QStringLiteral("password");
    d.TorrentPortMin = d.TorrentPortMax = QStringLiteral("6881");
    d.DcTcpPortMin = QStringLiteral("1234");
    d.DcTcpPortMax = QStringLiteral("1240");
    d.WifiOn = true;
    d.Ssid = QStringLiteral("home");
    d.WifiSecName = QStringLiteral("WPA2");
    d.WifiKey = QStringLiteral("k");
    ConfigSummary s = BuildConfigSummary(DevTypes::KmaRg, d);
    EXPECT_EQ(s.phoneLabels, (std::array<QString, 2>{QStringLiteral("Тел"), QStringLiteral("X")}));
    EXPECT_EQ(s.phoneLabelsVisible, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(s.phoneUsed, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(s.phoneNumbers[0], QStringLiteral("5551"));
    EXPECT_EQ(s.phoneNumbers[1], QString());
    EXPECT_TRUE(s.domainEnabled);
    EXPECT_EQ(s.domain, QStringLiteral("sip.example"));
    EXPECT_TRUE(s.internetEnabled);
    EXPECT_EQ(s.login, QStringLiteral("login"));
    EXPECT_EQ(s.torrentPorts, QStringLiteral("6881..6881"));
    EXPECT_EQ(s.dcTcpPorts, QStringLiteral("1234..1240"));
    EXPECT_EQ(s.dcUdpPorts, QStringLiteral(".."));
    EXPECT_TRUE(s.wifiOn);
    EXPECT_EQ(s.securityName, QStringLiteral("WPA2"));

    d.HasPhone = false;
    d.UseInternet = false;
    d.WifiOn = false;
    s = BuildConfigSummary(DevTypes::KmaRg, d);
    EXPECT_EQ(s.phoneLabelsVisible, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(s.phoneUsed, (std::array<bool, 2>{false, false}));
    EXPECT_FALSE(s.domainEnabled);
    EXPECT_EQ(s.domain, QString());
    EXPECT_FALSE(s.internetEnabled);
    EXPECT_FALSE(s.wifiOn);
    EXPECT_EQ(s.ssid, QString());
}

} // namespace
