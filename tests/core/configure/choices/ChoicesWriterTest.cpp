// A choices file written from a record: read back and replayed for the same type on the same identified
// terminal, it leaves the record as it was, for every type, terminal and set of choices; a value no file
// can carry is refused by its key, never written as a line the reader would take otherwise.
#include "DeviceFields.h"
#include "core/configure/choices/ChoicesFile.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"

#include <gtest/gtest.h>

namespace {

const QString kFile = QStringLiteral("session.ini");

struct Terminal
{
    const char* name;
    bool phone, internet, wifi, p2p, roles;
};

const Terminal kTerminals[] = {
    {"full", true, true, true, true, true},
    {"bare", false, false, false, false, false},
    {"no phone, no roles", false, true, true, true, false},
    {"phone, no wifi, no p2p", true, true, false, false, true},
};

TDevice Identified(const QString& type, const Terminal& t)
{
    TDevice d;
    d.Name = type;
    d.HasPhone = t.phone;
    d.PhonePorts = t.phone ? 2 : 0;
    d.UseInternet = t.internet;
    d.HasWifi = t.wifi;
    d.WifiOn = t.wifi;
    d.UseP2p = t.p2p;
    d.UsePortRoles = t.roles;
    d.WifiSecMode = 3;
    d.Ssid = QStringLiteral("VORNA_1");
    d.WifiKey = QStringLiteral("factory-key");
    return d;
}

// What a user may leave on the pages, as choices files (all within what KMA-RG keeps).
const char* const kChoices[] = {
    // The pages untouched.
    "",
    // Everything changed; secrets with the file's own signs in them.
    "LanRole2=1\nLanRole3=2\nLanRole4=0\nPhoneRole1=1\nPhoneRole2=0\nPppoeLogin=user@isp\nPppoePass= #p=w \n"
    "PhoneNumber1=4951234\nPhonePass1=sip#1=2\nSipDomain=sip.example\nWifiOn=1\nSsid=Home_1\nWifiSecMode=2\n"
    "WifiKey=secret key 123\nTorrentPortMin=6881\nTorrentPortMax=6889\nDcTcpPortMin=4000\nDcTcpPortMax=4000\n"
    "DcUdpPortMin=\nDcUdpPortMax=\n",
    // Both telephones, WEP, ports reversed from their defaults.
    "LanRole2=2\nLanRole3=0\nLanRole4=1\nPhoneRole1=1\nPhoneRole2=1\nPhoneNumber1=1\nPhonePass1=a\n"
    "PhoneNumber2=0123456789\nPhonePass2=b b\nSipDomain=d\nWifiOn=1\nSsid=X\nWifiSecMode=1\nWifiKey=0123456789\n"
    "TorrentPortMin=65535\nTorrentPortMax=65535\nDcTcpPortMin=0\nDcTcpPortMax=1\n",
    // Only the second telephone; an open network.
    "PhoneRole1=0\nPhoneRole2=1\nPhoneNumber2=7\nPhonePass2=p\nSipDomain=s.d\nWifiOn=1\nSsid=Open.Net\n"
    "WifiSecMode=0\n",
    // WiFi off, the login left empty (the page's placeholder).
    "WifiOn=0\nPppoeLogin=\nPppoePass=\nPhoneRole1=0\nPhoneRole2=0\n",
};

TEST(ChoicesWriter, RoundTripForEveryTypeTerminalAndChoices)
{
    int checked = 0;
    for (const TerminalTypeInfo& info : TerminalTypes()) {
        const QString& type = info.type;
        for (const Terminal& terminal : kTerminals) {
            for (const char* choices : kChoices) {
                SCOPED_TRACE(
                    qPrintable(QStringLiteral("%1 / %2 / %3")
                                   .arg(type, QLatin1String(terminal.name), QString::fromLatin1(choices).left(40))));
                const TDevice identified = Identified(type, terminal);
                TDevice session = identified;
                const ChoicesFile given = ChoicesFile::Parse(QByteArray(choices), QStringLiteral("given.ini"));
                ASSERT_TRUE(given.Ok());
                const ChoicesFile::Outcome applied = given.ApplyTo(session, type);
                ASSERT_TRUE(applied.Ok()) << qPrintable(applied.errors.first().Text());

                const ChoicesFile::Written written = ChoicesFile::FromDevice(session, type, kFile);
                ASSERT_TRUE(written.Ok()) << qPrintable(written.errors.first().Text());
                const ChoicesFile back = ChoicesFile::Parse(written.text.toUtf8(), kFile);
                ASSERT_TRUE(back.Ok()) << qPrintable(back.Errors().first().Text()) << "\n" << qPrintable(written.text);
                TDevice replayed = identified;
                const ChoicesFile::Outcome r = back.ApplyTo(replayed, type);
                ASSERT_TRUE(r.Ok()) << qPrintable(r.errors.first().Text()) << "\n" << qPrintable(written.text);
                // Only keys the terminal takes: nothing is ignored on the way back.
                EXPECT_TRUE(r.warnings.isEmpty()) << qPrintable(r.warnings.first().Text()) << "\n"
                                                  << qPrintable(written.text);
                // The list text follows the mode and is no key: a record that never had one shown (the WiFi
                // page untouched) gets the mode's own text back.
                if (session.WifiSecName.isEmpty())
                    replayed.WifiSecName.clear();
                EXPECT_EQ(Fields(replayed).join(u'\n').toStdString(), Fields(session).join(u'\n').toStdString())
                    << qPrintable(written.text);
                // Written again, the same file.
                EXPECT_EQ(ChoicesFile::FromDevice(replayed, type, kFile).text, written.text);
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, int(TerminalTypes().size() * std::size(kTerminals) * std::size(kChoices)));
}

// The choices reach the file: a changed choice is a line of it, a choice the type does not take is not.
TEST(ChoicesWriter, WritesTheChoicesTheTypeTakes)
{
    const Terminal full = kTerminals[0];
    TDevice kma = Identified(DevTypes::KmaRg, full);
    ASSERT_TRUE(ChoicesFile::Parse("LanRole2=2\nPppoePass=s3cret\nWifiKey=0123456789ab\n", kFile)
                    .ApplyTo(kma, DevTypes::KmaRg)
                    .Ok());
    const QString kmaText = ChoicesFile::FromDevice(kma, DevTypes::KmaRg, kFile).text;
    EXPECT_TRUE(kmaText.contains(QStringLiteral("\nLanRole2=2\n")));
    EXPECT_TRUE(kmaText.contains(QStringLiteral("\nPppoePass=s3cret\n")));
    EXPECT_TRUE(kmaText.contains(QStringLiteral("\nWifiKey=0123456789ab\n")));
    // LAN 1 stays with the PC on KMA-RG: not a key it takes.
    EXPECT_FALSE(kmaText.contains(QStringLiteral("LanRole1=")));

    // KMB-2 shows no telephony and no WiFi page.
    TDevice kmb2 = Identified(DevTypes::Kmb2, full);
    ASSERT_TRUE(ChoicesFile::Parse("PppoeLogin=u\n", kFile).ApplyTo(kmb2, DevTypes::Kmb2).Ok());
    const QString kmb2Text = ChoicesFile::FromDevice(kmb2, DevTypes::Kmb2, kFile).text;
    EXPECT_TRUE(kmb2Text.contains(QStringLiteral("\nPppoeLogin=u\n")));
    for (const char* key : {"PhoneRole", "PhoneNumber", "SipDomain", "WifiOn", "Ssid", "WifiKey", "LanRole"})
        EXPECT_FALSE(kmb2Text.contains(QLatin1String(key))) << key;
}

// A record whose texts came from elsewhere than the pages' checks: a line end would smuggle a key of its
// own into the file, a control character change what the terminal reads.
TEST(ChoicesWriter, RefusesValuesNoFileCanCarry)
{
    struct Case
    {
        const char* name;
        std::function<void(TDevice&)> spoil;
        QString key;
    };
    const Case cases[] = {
        {"line end in the login", [](TDevice& d) { d.PppoeLogin = QStringLiteral("user\nWifiOn=0"); },
         QStringLiteral("PppoeLogin")},
        {"carriage return in the password", [](TDevice& d) { d.PppoePass = QStringLiteral("pw\r"); },
         QStringLiteral("PppoePass")},
        {"NUL in the WiFi key", [](TDevice& d) { d.WifiKey = QStringLiteral("abcdefgh") + QChar(0); },
         QStringLiteral("WifiKey")},
        {"ESC in the SIP domain", [](TDevice& d) { d.SipDomain = QStringLiteral("\x1b[2Jd"); },
         QStringLiteral("SipDomain")},
        {"name the page refuses", [](TDevice& d) { d.Ssid = QStringLiteral("#first"); }, QStringLiteral("Ssid")},
        {"login too long", [](TDevice& d) { d.PppoeLogin = QString(ChoicesFile::PppoeMaxLength + 1, u'a'); },
         QStringLiteral("PppoeLogin")},
        {"role out of the list", [](TDevice& d) { d.LanRole[2] = 7; }, QStringLiteral("LanRole3")},
        {"port out of range", [](TDevice& d) { d.TorrentPortMax = QStringLiteral("70000"); },
         QStringLiteral("TorrentPortMax")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDevice d = Identified(DevTypes::KmbRg, kTerminals[0]);
        ASSERT_TRUE(
            ChoicesFile::Parse("PhoneRole1=1\nPhoneNumber1=1\nPhonePass1=p\nSipDomain=d\nWifiKey=abcdefgh\n", kFile)
                .ApplyTo(d, DevTypes::KmbRg)
                .Ok());
        c.spoil(d);
        const ChoicesFile::Written w = ChoicesFile::FromDevice(d, DevTypes::KmbRg, kFile);
        ASSERT_FALSE(w.Ok());
        EXPECT_TRUE(w.text.isEmpty());
        EXPECT_TRUE(w.errors.first().reason.startsWith(c.key + QStringLiteral(": ")))
            << qPrintable(w.errors.first().Text());
    }
}

} // namespace
