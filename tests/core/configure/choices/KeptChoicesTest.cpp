// The choices of one terminal kept for the next of a batch: what the pages filled comes back over the
// defaults the next identification set; nothing identification found, and no reset announced for one
// terminal, travels on.
#include "core/configure/choices/KeptChoices.h"

#include <gtest/gtest.h>

TEST(KeptChoices, ChoicesComeBackOverTheNextIdentificationsDefaultsAndNothingElse)
{
    TDevice first;
    first.Name = QStringLiteral("KMA-RG 7702W");
    first.HasWifi = true;
    first.HasPhone = true;
    first.UseInternet = true;
    first.FwMajor = 4;
    first.ResetToDefaults = true;
    first.LanRole = {0, 1, 2, 1};
    first.PhoneRole = {1, 0};
    first.PppoeLogin = QStringLiteral("abonent");
    first.PppoePass = QStringLiteral("pp-secret");
    first.PhoneNumber = {QStringLiteral("5551234"), QStringLiteral("101")};
    first.PhonePass = {QStringLiteral("sip-secret"), QString()};
    first.SipDomain = QStringLiteral("sip.example");
    first.WifiOn = true;
    first.Ssid = QStringLiteral("Home-7");
    first.WifiSecMode = 4;
    first.WifiSecName = QStringLiteral("WPA и WPA2");
    first.WifiKey = QStringLiteral("wifi-secret");
    first.TorrentPortMin = QStringLiteral("06881");
    first.TorrentPortMax = QStringLiteral("6889");
    first.DcTcpPortMin = QStringLiteral("1234");
    first.DcTcpPortMax = QStringLiteral("1240");
    first.DcUdpPortMin = QStringLiteral("1235");
    first.DcUdpPortMax = QStringLiteral("1241");
    const KeptChoices kept = KeptChoices::Take(first);

    // The next terminal as its identification left it: another model, WiFi defaults, no phone.
    TDevice next;
    next.Name = QStringLiteral("KMA-RG 7700");
    next.HasWifi = false;
    next.HasPhone = false;
    next.FwMajor = 3;
    next.WifiOn = false;
    next.WifiSecMode = 3;
    next.Ssid = QStringLiteral("VORNA_KMA-RG");
    kept.ApplyTo(next);

    EXPECT_EQ(next.LanRole, first.LanRole);
    EXPECT_EQ(next.PhoneRole, first.PhoneRole);
    EXPECT_EQ(next.PppoeLogin, first.PppoeLogin);
    EXPECT_EQ(next.PppoePass, first.PppoePass);
    EXPECT_EQ(next.PhoneNumber, first.PhoneNumber);
    EXPECT_EQ(next.PhonePass, first.PhonePass);
    EXPECT_EQ(next.SipDomain, first.SipDomain);
    EXPECT_TRUE(next.WifiOn);
    EXPECT_EQ(next.Ssid, first.Ssid);
    EXPECT_EQ(next.WifiSecMode, 4);
    EXPECT_EQ(next.WifiSecName, first.WifiSecName);
    EXPECT_EQ(next.WifiKey, first.WifiKey);
    EXPECT_EQ(next.TorrentPortMin, QStringLiteral("06881"));
    EXPECT_EQ(next.TorrentPortMax, first.TorrentPortMax);
    EXPECT_EQ(next.DcTcpPortMax, first.DcTcpPortMax);
    EXPECT_EQ(next.DcUdpPortMax, first.DcUdpPortMax);
    // What identification found stays the next terminal's own.
    EXPECT_EQ(next.Name, QStringLiteral("KMA-RG 7700"));
    EXPECT_FALSE(next.HasWifi);
    EXPECT_FALSE(next.HasPhone);
    EXPECT_FALSE(next.UseInternet);
    EXPECT_EQ(next.FwMajor, 3);
    EXPECT_FALSE(next.ResetToDefaults);
}
