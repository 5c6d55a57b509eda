// The report a technician saves or prints: the terminal named, the choices written, secrets masked unless
// the subscriber's card is asked for, which shows the WiFi name and key and still no other secret.
#include "core/record/ProvisionRecord.h"
#include "core/session/TDevice.h"
#include "core/report/SavedReport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Rig
{
    ProvisionRecord record;
    TDevice device;
    Rig()
    {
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
    EXPECT_GE(html.count(SavedReport::Mask), 3);
    EXPECT_FALSE(html.contains(QStringLiteral("Карточка абонента")));
}

TEST(SavedReport, TheCardShowsTheWifiNameAndKeyAndNoOtherSecret)
{
    const Rig rig;
    const QString html = rig.Html(true);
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
    rig.device.HasWifi = false;
    const QString html = rig.Html(true);
    EXPECT_TRUE(html.contains(QStringLiteral("не известен")));
    EXPECT_FALSE(html.contains(QStringLiteral("wifi-Secret-3")));
    EXPECT_FALSE(html.contains(QStringLiteral("Home-Net-17")));
}

// Ports line per type: the roles written, and no "LAN1: " with nothing after it where the terminal takes none.
struct PortsCase
{
    const char* type;
    bool usePortRoles;
    bool phone;
    const char* expected; // the "Порты" row's value; empty: no such row
};

class SavedReportPorts : public ::testing::TestWithParam<PortsCase>
{
};

TEST_P(SavedReportPorts, ListOnlyThePortsWithARole)
{
    const PortsCase c = GetParam();
    Rig rig;
    rig.device.UsePortRoles = c.usePortRoles;
    rig.device.HasPhone = c.phone;
    rig.device.LanRole = {0, 1, 2, 0};
    const QString html = SavedReport::Html(rig.record, QString::fromLatin1(c.type), rig.device, false);
    const QString row = QStringLiteral("<tr><th align=\"left\">Порты</th><td>");
    const qsizetype at = html.indexOf(row);
    if (*c.expected == 0) {
        EXPECT_LT(at, 0) << html.toStdString();
    } else {
        ASSERT_GE(at, 0) << html.toStdString();
        const qsizetype from = at + row.size();
        EXPECT_EQ(html.mid(from, html.indexOf(QStringLiteral("</td>"), from) - from).toStdString(),
                  std::string(c.expected));
    }
    EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("LAN\\d: (,|<|\\s)")))) << html.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Types, SavedReportPorts,
    ::testing::Values(PortsCase{"KMA-RG", false, true, "LAN1: ПК, LAN2: STB, LAN3: VoIP, LAN4: ПК, Phone 0: Тел, Phone 1: X"},
                      PortsCase{"KMB-RG", false, true, "Phone 0: Тел, Phone 1: X"},
                      PortsCase{"KMB-RG", false, false, ""},
                      PortsCase{"KMB-RG", true, false, "LAN1: ПК, LAN2: STB, LAN3: VoIP, LAN4: ПК"},
                      PortsCase{"KMB-RG:rev.C", false, true, "Phone 1: Тел, Phone 2: X"},
                      PortsCase{"KMB-2", false, false, ""}));

// Each area's word agrees with its caption.
TEST(SavedReport, AreaWordsAgreeWithTheirCaptions)
{
    Rig rig;
    rig.record.rows = QJsonObject{{QStringLiteral("Ports"), QStringLiteral("skipped")},
                                  {QStringLiteral("Internet"), QStringLiteral("ok")},
                                  {QStringLiteral("Apply"), QStringLiteral("skipped")},
                                  {QStringLiteral("Reboot"), QStringLiteral("skipped")},
                                  {QStringLiteral("WiFi"), QStringLiteral("failed")}};
    const QString html = rig.Html(false);
    const auto row = [](const char* caption, const char* word) {
        return QStringLiteral("<tr><th align=\"left\">%1</th><td>%2</td></tr>")
            .arg(QString::fromUtf8(caption), QString::fromUtf8(word));
    };
    EXPECT_TRUE(html.contains(row("Конфигурация портов", "не менялась"))) << html.toStdString();
    EXPECT_TRUE(html.contains(row("Настройка доступа в Интернет", "записана"))) << html.toStdString();
    EXPECT_TRUE(html.contains(row("Применение настроек", "не менялось"))) << html.toStdString();
    EXPECT_TRUE(html.contains(row("Перезагрузка", "не менялась"))) << html.toStdString();
    EXPECT_TRUE(html.contains(row("Настройка WiFi", "ошибка"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("портов</th><td>не менялось")));
}

TEST(SavedReport, FileNamesKeepOnlyHarmlessCharacters)
{
    ProvisionRecord r;
    r.model = QStringLiteral("../../etc/KMB RG");
    r.serial = QStringLiteral("VRN/42\\x");
    const QString name = SavedReport::FileName(r, QStringLiteral("pdf"));
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_FALSE(name.contains(QLatin1Char('\\')));
    EXPECT_FALSE(name.contains(QStringLiteral("..")));
    EXPECT_TRUE(name.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(name.contains(QStringLiteral("VRN42x")));
}
