// The report a technician saves or prints: the terminal named, the choices written, secrets masked unless
// the subscriber's card is asked for, which shows the WiFi name and key and still no other secret.
#include "provision/ProvisionRecord.h"
#include "session/TDevice.h"
#include "terminal/SavedReport.h"

#include <gtest/gtest.h>

namespace {

// A terminal with every service on and three secrets whose texts differ, so a leak in the report
// can be traced to its field. Tests that need another state change the fields before calling
// Html().
struct Rig
{
    ProvisionRecord record;
    TDevice device;
    Rig()
    {
        // The model is longer than the type KMB-RG handed to Html(), so finding it in the report
        // proves that the record was used and not just the type.
        record.model = QStringLiteral("KMB-RG 7702W");
        record.serial = QStringLiteral("VRN0A0000042");
        record.mac = QStringLiteral("02:4B:4D:00:00:2A");
        record.firmwareBefore = QStringLiteral("2.8.1200");
        record.firmwareAfter = QStringLiteral("2.8.1339");
        record.rows = QJsonObject{{QStringLiteral("Internet"), QStringLiteral("ok")},
                                  {QStringLiteral("WiFi"), QStringLiteral("failed")}};
        device.HasWifi = true;
        device.HasPhone = true;
        device.UseInternet = true;
        device.PhonePorts = 2;
        device.PhoneRole = {1, 0};
        device.PppoeLogin = QStringLiteral("abonent-17");
        device.PppoePass = QStringLiteral("pppoe-Secret-1");
        device.PhoneNumber = {QStringLiteral("5551234"), QStringLiteral("101")};
        device.PhonePass = {QStringLiteral("sip-Secret-2"), QString()};
        device.SipDomain = QStringLiteral("sip.example");
        device.WifiOn = true;
        device.Ssid = QStringLiteral("Home-Net-17");
        device.WifiSecMode = 3;
        device.WifiSecName = QStringLiteral("WPA2");
        device.WifiKey = QStringLiteral("wifi-Secret-3");
    }
    // Renders the report anew from the current fields on each call; card asks for the subscriber's
    // card as well.
    QString Html(bool card) const { return SavedReport::Html(record, QStringLiteral("KMB-RG"), device, card); }
};

} // namespace

TEST(SavedReport, NamesTheTerminalAndMasksEverySecret)
{
    const Rig rig;
    const QString html = rig.Html(false);
    for (const char* shown : {"KMB-RG 7702W", "VRN0A0000042", "02:4B:4D:00:00:2A", "2.8.1200", "2.8.1339",
                              "abonent-17", "5551234", "sip.example", "Home-Net-17"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(shown))) << shown;
    for (const char* secret : {"pppoe-Secret-1", "sip-Secret-2", "wifi-Secret-3"})
        EXPECT_FALSE(html.contains(QString::fromUtf8(secret))) << secret;
    // One mask for each of the three secrets is the minimum. The second phone line has a number
    // but no password, and the count leaves open how that is shown.
    EXPECT_GE(html.count(SavedReport::Mask), 3);
    EXPECT_FALSE(html.contains(QStringLiteral("Карточка абонента")));
}

TEST(SavedReport, TheCardShowsTheWifiNameAndKeyAndNoOtherSecret)
{
    const Rig rig;
    const QString html = rig.Html(true);
    // The heading splits the report in two: mid(card) is the card itself, left(card) what comes
    // before it. The ASSERT is needed because a position of -1 would make both halves meaningless.
    const qsizetype card = html.indexOf(QStringLiteral("Карточка абонента"));
    ASSERT_GE(card, 0);
    EXPECT_TRUE(html.mid(card).contains(QStringLiteral("Home-Net-17")));
    EXPECT_TRUE(html.mid(card).contains(QStringLiteral("wifi-Secret-3")));
    EXPECT_FALSE(html.contains(QStringLiteral("pppoe-Secret-1")));
    EXPECT_FALSE(html.contains(QStringLiteral("sip-Secret-2")));
    // Before the card the key stays masked.
    EXPECT_FALSE(html.left(card).contains(QStringLiteral("wifi-Secret-3")));
}

// A model name, serial or SSID is a stranger's or the user's text: it never becomes markup.
TEST(SavedReport, TextsFromTheTerminalAndTheUserAreEscaped)
{
    Rig rig;
    rig.record.model = QStringLiteral("<script>alert(1)</script>");
    rig.record.serial = QStringLiteral("<img src=x>");
    rig.device.Ssid = QStringLiteral("a&b<c>");
    // The card is requested so that the SSID is checked there too. The ampersand has to be escaped
    // exactly once: a&b<c> becomes a&amp;b&lt;c&gt;.
    const QString html = rig.Html(true);
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_FALSE(html.contains(QStringLiteral("a&b<c>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("a&amp;b&lt;c&gt;")));
}

TEST(SavedReport, UnknownSerialAndNoWifiAreSaidSo)
{
    Rig rig;
    rig.record.serial.clear();
    // The SSID and key are still set in the record, and the card is asked for. HasWifi alone must
    // keep both out of the report.
    rig.device.HasWifi = false;
    const QString html = rig.Html(true);
    EXPECT_TRUE(html.contains(QStringLiteral("не известен")));
    EXPECT_FALSE(html.contains(QStringLiteral("wifi-Secret-3")));
    EXPECT_FALSE(html.contains(QStringLiteral("Home-Net-17")));
}

TEST(SavedReport, FileNamesKeepOnlyHarmlessCharacters)
{
    ProvisionRecord r;
    r.model = QStringLiteral("../../etc/KMB RG");
    r.serial = QStringLiteral("VRN/42\\x");
    // Unwanted characters are dropped, not replaced: the serial VRN/42\x ends up as VRN42x.
    // Without separators and double dots, the model text cannot lead out of the chosen folder.
    const QString name = SavedReport::FileName(r, QStringLiteral("pdf"));
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_FALSE(name.contains(QLatin1Char('\\')));
    EXPECT_FALSE(name.contains(QStringLiteral("..")));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(name.contains(QStringLiteral("VRN42x")));
}
