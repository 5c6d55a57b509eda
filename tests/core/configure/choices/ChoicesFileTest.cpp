#include "DeviceFields.h"
#include "core/configure/choices/ChoicesFile.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"
#include "core/identify/DeviceParsers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const QString kFile = QStringLiteral("choices.txt");

ChoicesFile Parse(const char* text)
{
    return ChoicesFile::Parse(QByteArray(text), kFile);
}

// A record as identification and the probes leave it.
TDevice Identified(const QString& type, bool phone, bool internet, bool wifi, bool p2p)
{
    TDevice d;
    d.Name = type;
    d.HasPhone = phone;
    d.PhonePorts = phone ? 2 : 0;
    d.UseInternet = internet;
    d.HasWifi = wifi;
    d.UseP2p = p2p;
    d.WifiSecMode = 3;
    d.Ssid = QStringLiteral("VORNA_") + type;
    return d;
}

TDevice KmaRg()
{
    return Identified(DevTypes::KmaRg, true, true, true, true);
}

TEST(ChoicesFileRead, GoodFiles)
{
    const ChoicesFile f = ChoicesFile::Parse(QByteArray("\xEF\xBB\xBF# comment\r\n"
                                                        "\n"
                                                        "   \n"
                                                        "  # indented comment\n"
                                                        "PppoeLogin=user@isp\r\n"
                                                        "PppoePass= a=b#c \r\n"
                                                        "Ssid=Дом"
                                                        "\n"),
                                             kFile);
    // The name is refused; the rest of the form is good.
    ASSERT_EQ(f.Errors().size(), 1);
    EXPECT_EQ(f.Errors()[0].line, 7);
    const ChoicesFile good = Parse("PppoeLogin=user@isp\r\nPppoePass= a=b#c \r\nWifiKey=\n");
    ASSERT_TRUE(good.Ok());
    ASSERT_EQ(good.Entries().size(), 3);
    EXPECT_EQ(good.Find(QStringLiteral("PppoeLogin"))->value, QStringLiteral("user@isp"));
    EXPECT_EQ(good.Find(QStringLiteral("PppoePass"))->value, QStringLiteral(" a=b#c "));
    EXPECT_EQ(good.Find(QStringLiteral("PppoePass"))->line, 2);
    EXPECT_EQ(good.Find(QStringLiteral("WifiKey"))->value, QString());
    EXPECT_FALSE(good.Find(QStringLiteral("Ssid")).has_value());
}

TEST(ChoicesFileRead, BadFilesNameTheLineAndTheReason)
{
    struct Case
    {
        const char* text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"# ok\ngarbage\n", 2, "строка не вида Ключ=Значение"},
        {"=1\n", 1, "строка не вида Ключ=Значение"},
        {"Foo=1\n", 1, "неизвестный ключ «Foo»"},
        {"Ssid =x\n", 1, "неизвестный ключ «Ssid »"},
        {"lanrole2=1\n", 1, "неизвестный ключ «lanrole2»"},
        {"LanRole0=1\n", 1, "неизвестный ключ «LanRole0»"},
        {"WifiSecName=WPA2\n", 1, "WifiSecName следует за WifiSecMode и не задаётся"},
        {"WifiOn=1\n\nWifiOn=0\n", 3, "ключ WifiOn уже задан в строке 1"},
        {"PppoeLogin=\xff\xfe\n", 1, "текст не в кодировке UTF-8"},
        {"LanRole2=3\n", 1, "LanRole2: допустимы значения 0 (ПК), 1 (STB), 2 (VoIP)"},
        {"LanRole3= 1\n", 1, "LanRole3: допустимы значения 0 (ПК), 1 (STB), 2 (VoIP)"},
        {"PhoneRole1=2\n", 1, "PhoneRole1: допустимы значения 0 (X), 1 (Тел)"},
        {"WifiOn=yes\n", 1, "WifiOn: допустимы значения 0 и 1"},
        {"WifiSecMode=5\n", 1, "WifiSecMode: допустимы значения 0 (Выкл), 1 (WEP), 2 (WPA), 3 (WPA2), 4 (WPA и WPA2)"},
        {"PhoneNumber1=12a\n", 1, "PhoneNumber1: номер: только цифры, не более 10"},
        {"PhoneNumber2=12345678901\n", 1, "PhoneNumber2: номер: только цифры, не более 10"},
        {"Ssid=#net\n", 1, "Ssid: Недопустимый символ"},
        {"Ssid=a{b\n", 1, "Ssid: Недопустимый символ"},
        {"Ssid=123456789012345678901234567890123\n", 1, "Ssid: Максимальная длина параметра – 32 символа."},
        {"TorrentPortMin=70000\n", 1, "TorrentPortMin: Неверно задан порт для uTorrent"},
        {"TorrentPortMax=65536\n", 1, "TorrentPortMax: Неверно задан MAX порт для uTorrent"},
        {"DcTcpPortMin=-5\n", 1, "DcTcpPortMin: Неверно задан TCP порт для DC++"},
        {"DcTcpPortMax=1e3\n", 1, "DcTcpPortMax: Неверно задан TCP MAX порт для DC++"},
        {"DcUdpPortMin=65536\n", 1, "DcUdpPortMin: Неверно задан UDP порт для DC++"},
        {"DcUdpPortMax=99999\n", 1, "DcUdpPortMax: Неверно задан UDP MAX порт для DC++"},
    };
    for (const auto& c : cases) {
        const ChoicesFile f = Parse(c.text);
        ASSERT_EQ(f.Errors().size(), 1) << c.text;
        EXPECT_EQ(f.Errors()[0].Text(),
                  QStringLiteral("choices.txt:%1: %2").arg(c.line).arg(QString::fromUtf8(c.reason)))
            << c.text;
        TDevice d = KmaRg();
        EXPECT_FALSE(f.ApplyTo(d, DevTypes::KmaRg).Ok()) << c.text;
        EXPECT_EQ(Fields(d), Fields(KmaRg())) << c.text;
    }
}

TEST(ChoicesFileRead, MissingFileIsAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.txt"));
    const ChoicesFile f = ChoicesFile::Read(path);
    ASSERT_EQ(f.Errors().size(), 1);
    EXPECT_EQ(f.Errors()[0].line, 0);
    EXPECT_TRUE(f.Errors()[0].Text().startsWith(path + QStringLiteral(": ")));
}

TEST(ChoicesFileApply, LeftOutKeysGiveThePagesDefaultsPerType)
{
    struct Case
    {
        const char* name;
        TDevice device;
        QString type;
        QStringList expected; // fields that differ from a fresh record's
    };
    const Case cases[] = {
        {"KMA-RG, every page",
         KmaRg(),
         DevTypes::KmaRg,
         {"LanRole3=1", "LanRole4=1", "PhoneNumber1=100", "PhoneNumber2=101", "PppoeLogin=login", "PppoePass=password",
          "DcTcp=1234/1234", "DcUdp=1235/1235"}},
        {"KMB-RG 2.8: no telephony, no P2P",
         Identified(DevTypes::KmbRg, false, true, true, false),
         DevTypes::KmbRg,
         {"LanRole3=1", "LanRole4=1", "PppoeLogin=login", "PppoePass=password", "DcTcp=1234/", "DcUdp=1235/"}},
        {"KMB-RG:rev.C: one-row panel",
         Identified(DevTypes::KmbRgRevC, true, false, true, true),
         DevTypes::KmbRgRevC,
         {"PhoneNumber1=100", "PhoneNumber2=101", "DcTcp=1234/1234", "DcUdp=1235/1235"}},
        {"KMB-2 with login and P2P: page 8 leads to page 11",
         Identified(DevTypes::Kmb2, false, true, false, true),
         DevTypes::Kmb2,
         {"LanRole3=1", "LanRole4=1", "PppoeLogin=login", "PppoePass=password", "DcTcp=1234/1234", "DcUdp=1235/1235"}},
        // As the wizard's page 7 leads: without P2P the login page leads to the summary, never to page 11.
        {"KMB-2 with login, no P2P: page 8 leads to the summary",
         Identified(DevTypes::Kmb2, true, true, true, false),
         DevTypes::Kmb2,
         {"LanRole3=1", "LanRole4=1", "PppoeLogin=login", "PppoePass=password", "DcTcp=1234/", "DcUdp=1235/"}},
        {"KMB-2 without login or P2P",
         Identified(DevTypes::Kmb2, false, false, false, false),
         DevTypes::Kmb2,
         {"LanRole3=1", "LanRole4=1", "DcTcp=1234/", "DcUdp=1235/"}},
    };
    for (const auto& c : cases) {
        TDevice d = c.device;
        const ChoicesFile::Outcome r = Parse("# nothing chosen\n").ApplyTo(d, c.type);
        EXPECT_TRUE(r.Ok()) << c.name;
        EXPECT_TRUE(r.warnings.isEmpty()) << c.name;
        const QStringList before = Fields(c.device);
        QStringList changed;
        for (const QString& f : Fields(d))
            if (!before.contains(f))
                changed << f;
        EXPECT_EQ(changed, c.expected) << c.name << ": " << changed.join(u' ').toStdString();
    }
}

TEST(ChoicesFileApply, ChoicesOfAFullKmaRg)
{
    TDevice d = KmaRg();
    const ChoicesFile f =
        Parse("LanRole2=2\nLanRole4=0\nPhoneRole1=1\nPhoneRole2=1\n"
              "PppoeLogin=\nPppoePass=secret\n"
              "PhoneNumber1=5551\nPhonePass1=p1\nPhoneNumber2=5552\nPhonePass2=p2\nSipDomain=sip.example\n"
              "WifiOn=1\nSsid=home_net\nWifiSecMode=1\nWifiKey=abcde\n"
              "TorrentPortMin=6881\nDcTcpPortMax=1300\nDcUdpPortMin=01235\nDcUdpPortMax=2000\n");
    ASSERT_TRUE(f.Ok());
    const ChoicesFile::Outcome r = f.ApplyTo(d, DevTypes::KmaRg);
    ASSERT_TRUE(r.Ok()) << r.errors.value(0).Text().toStdString();
    EXPECT_TRUE(r.warnings.isEmpty());
    EXPECT_EQ(d.LanRole, (std::array<int32_t, 4>{0, 2, 1, 0}));
    EXPECT_EQ(d.PhoneRole, (std::array<int32_t, 2>{1, 1}));
    EXPECT_EQ(d.PppoeLogin, QStringLiteral("login")); // an empty field takes its placeholder back
    EXPECT_EQ(d.PppoePass, QStringLiteral("secret"));
    EXPECT_EQ(d.PhoneNumber[1], QStringLiteral("5552"));
    EXPECT_EQ(d.PhonePass[0], QStringLiteral("p1"));
    EXPECT_EQ(d.SipDomain, QStringLiteral("sip.example"));
    EXPECT_TRUE(d.WifiOn);
    EXPECT_EQ(d.Ssid, QStringLiteral("home_net"));
    EXPECT_EQ(d.WifiSecMode, 1);
    EXPECT_EQ(d.WifiSecName, QStringLiteral("WEP"));
    EXPECT_EQ(d.WifiKey, QStringLiteral("abcde"));
    EXPECT_EQ(d.TorrentPortMin + u'/' + d.TorrentPortMax, QStringLiteral("6881/6881"));
    EXPECT_EQ(d.DcTcpPortMin + u'/' + d.DcTcpPortMax, QStringLiteral("1234/1300"));
    EXPECT_EQ(d.DcUdpPortMin + u'/' + d.DcUdpPortMax, QStringLiteral("01235/2000"));
}

TEST(ChoicesFileApply, ChoicesTheTerminalDoesNotTakeAreIgnoredWithAWarning)
{
    struct Case
    {
        const char* name;
        TDevice device;
        QString type;
        const char* text;
        QList<int> warnedLines;
    };
    const Case cases[] = {
        {"KMA-RG: LAN 1 stays with the PC", KmaRg(), DevTypes::KmaRg, "LanRole1=1\nLanRole2=1\n", {1}},
        {"KMB-RG without port roles",
         Identified(DevTypes::KmbRg, true, true, true, true),
         DevTypes::KmbRg,
         "LanRole1=1\nLanRole4=2\n",
         {1, 2}},
        {"KMB-RG without telephony",
         Identified(DevTypes::KmbRg, false, true, true, true),
         DevTypes::KmbRg,
         "PhoneRole1=1\nPhoneNumber1=5\nPhonePass1=x\nSipDomain=d\n",
         {1, 2, 3, 4}},
        {"port 2 not used",
         KmaRg(),
         DevTypes::KmaRg,
         "PhoneRole1=1\nPhoneNumber1=5\nPhonePass1=x\nSipDomain=d\nPhoneNumber2=6\nPhonePass2=y\n",
         {5, 6}},
        {"no Internet login page",
         Identified(DevTypes::KmaRg, true, false, true, true),
         DevTypes::KmaRg,
         "PppoeLogin=a\nPppoePass=b\n",
         {1, 2}},
        {"KMB-2: no telephony or WiFi",
         Identified(DevTypes::Kmb2, false, true, false, true),
         DevTypes::Kmb2,
         "PhoneRole1=1\nWifiOn=1\nSsid=net\nWifiKey=12345678\nLanRole2=1\n",
         {1, 2, 3, 4, 5}},
        {"WiFi left off", KmaRg(), DevTypes::KmaRg, "WifiOn=0\nSsid=net\nWifiSecMode=1\nWifiKey=12345\n", {2, 3, 4}},
        {"key without security", KmaRg(), DevTypes::KmaRg, "WifiOn=1\nWifiSecMode=0\nWifiKey=12345\n", {3}},
        {"no P2P page",
         Identified(DevTypes::KmaRg, true, true, true, false),
         DevTypes::KmaRg,
         "TorrentPortMin=1\nDcUdpPortMax=9999\n",
         {1, 2}},
        {"KMB-2 shows page 11 without P2P",
         Identified(DevTypes::Kmb2, false, true, false, false),
         DevTypes::Kmb2,
         "TorrentPortMin=1\n",
         {1}},
    };
    for (const auto& c : cases) {
        TDevice d = c.device;
        TDevice untouched = c.device;
        ApplyUntouchedPages(untouched, c.type);
        const ChoicesFile f = Parse(c.text);
        ASSERT_TRUE(f.Ok()) << c.name;
        const ChoicesFile::Outcome r = f.ApplyTo(d, c.type);
        EXPECT_TRUE(r.Ok()) << c.name << ": " << r.errors.value(0).Text().toStdString();
        QList<int> lines;
        for (const ChoicesProblem& w : r.warnings) {
            lines << w.line;
            EXPECT_EQ(w.file, kFile);
            EXPECT_TRUE(w.reason.contains(QStringLiteral(" пропущен: "))) << w.reason.toStdString();
        }
        EXPECT_EQ(lines, c.warnedLines) << c.name;
        // What was ignored left the record as the untouched pages do, field by field, except the
        // choices that were taken.
        if (c.warnedLines.size() == QString::fromUtf8(c.text).count(u'\n')) {
            EXPECT_EQ(Fields(d), Fields(untouched)) << c.name;
        }
    }
}

TEST(ChoicesFileApply, PagesRulesForGoingOnRefuseTheFile)
{
    static const char kWpa[] = "WifiKey: WPA-ключ: от 8 до 63 латинских символов либо 64 шестнадцатеричные цифры";
    static const char kWep[] = "WifiKey: WEP-ключ: 5 или 13 латинских символов либо 10 или 26 шестнадцатеричных цифр";
    struct Case
    {
        const char* text;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"PhoneRole1=1\nPhoneNumber1=5\n", 1, "для используемого телефонного порта не заданы: SipDomain, PhonePass1"},
        {"PhoneRole2=1\nSipDomain=d\nPhonePass2=x\n", 1, "для используемого телефонного порта не заданы: PhoneNumber2"},
        {"WifiOn=1\n", 1, kWpa},
        {"WifiOn=1\nWifiKey=1234567\n", 2, kWpa},
        {"WifiOn=1\nWifiKey=1234567890123456789012345678901234567890123456789012345678901234567890\n", 2, kWpa},
        {"WifiOn=1\nWifiKey=ключ-доступа\n", 2, kWpa},
        {"WifiOn=1\nWifiSecMode=1\nWifiKey=1234\n", 3, kWep},
        {"WifiOn=1\nWifiSecMode=1\nWifiKey=abcdef\n", 3, kWep},
        {"WifiOn=1\nSsid=\nWifiKey=12345678\n", 2, "Ssid: не задано имя сети"},
        {"TorrentPortMax=100\n", 1, "Неверно задан порт для uTorrent (диапазон задан не полностью)"},
        {"DcTcpPortMin=2000\nDcTcpPortMax=1999\n", 2, "Неверно задан TCP MAX порт для DC++ (max меньше min)"},
        {"DcUdpPortMax=1000\n", 1, "Неверно задан UDP MAX порт для DC++ (max меньше min)"},
        {"DcTcpPortMin=\n", 1, "Неверно задан TCP порт для DC++ (диапазон задан не полностью)"},
    };
    for (const auto& c : cases) {
        TDevice d = KmaRg();
        const ChoicesFile::Outcome r = Parse(c.text).ApplyTo(d, DevTypes::KmaRg);
        ASSERT_EQ(r.errors.size(), 1) << c.text;
        EXPECT_EQ(r.errors[0].line, c.line) << c.text;
        EXPECT_EQ(r.errors[0].reason, QString::fromUtf8(c.reason)) << c.text;
        EXPECT_EQ(Fields(d), Fields(KmaRg())) << c.text; // refused files change nothing
    }
    // Security off needs neither name nor key.
    TDevice d = KmaRg();
    EXPECT_TRUE(Parse("WifiOn=1\nSsid=\nWifiSecMode=0\n").ApplyTo(d, DevTypes::KmaRg).Ok());
    EXPECT_EQ(d.WifiSecName, QStringLiteral("Выкл"));
}

// The name identification proposes is one the file takes back: kmctl's template of an identified
// terminal with WiFi on, its name line uncommented, is accepted as it stands for every type.
TEST(ChoicesFileTemplate, TheProposedNetworkNameIsTakenBack)
{
    for (const auto& info : TerminalTypes()) {
        const QString type = info.type;
        if (type == DevTypes::Kmb2)
            continue; // no WiFi page
        TDevice d = Identified(type, false, false, true, false);
        DeviceParsers::ApplyModelSettings(d, true, QString(), type);
        d.WifiOn = true;
        d.WifiSecMode = 0;
        const QString text = ChoicesFile::Template(type, &d);
        const qsizetype at = text.indexOf(QStringLiteral("Ssid="));
        ASSERT_GE(at, 0) << type.toStdString();
        const QString line = text.mid(at, text.indexOf(u'\n', at) - at);
        EXPECT_EQ(line, QStringLiteral("Ssid=") + d.Ssid) << type.toStdString();
        EXPECT_TRUE(d.Ssid.startsWith(QStringLiteral("VORNA_KM"))) << d.Ssid.toStdString();
        TDevice applied = d;
        const ChoicesFile::Outcome r = Parse(qPrintable(line + u'\n')).ApplyTo(applied, type);
        EXPECT_TRUE(r.Ok()) << type.toStdString() << ": " << r.errors.value(0).Text().toStdString();
        EXPECT_EQ(applied.Ssid, d.Ssid);
    }
}

// The terminal's model in the template's comment is its text, escaped: it neither ends the comment (a
// separator some editors take for a new line) nor steers the console the template is printed on.
TEST(ChoicesFileTemplate, TheModelInTheCommentIsEscaped)
{
    TDevice d = Identified(DevTypes::KmbRg, false, true, true, false);
    d.Name = QStringLiteral("KMB-RG\x1b[2J") + QChar(0x2028) + QStringLiteral("PppoePass=x") + QChar(0x202e);
    const QString text = ChoicesFile::Template(DevTypes::KmbRg, &d);
    EXPECT_TRUE(text.contains(QStringLiteral("# Терминал: KMB-RG\\x1b[2J\\u2028PppoePass=x\\u202e;")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0x1b)));
    EXPECT_FALSE(text.contains(QChar(0x2028)));
    const ChoicesFile f = ChoicesFile::Parse(text.toUtf8(), kFile);
    ASSERT_TRUE(f.Ok());
}

TEST(ChoicesFileTemplate, FilledTemplateReadsBackToTheUntouchedPages)
{
    const std::pair<QString, TDevice> devices[] = {
        {DevTypes::KmaRg, KmaRg()},
        {DevTypes::KmaRgRevB, Identified(DevTypes::KmaRgRevB, false, true, true, true)},
        {DevTypes::KmbRg, Identified(DevTypes::KmbRg, false, true, true, false)},
        {DevTypes::KmbRgRevB, Identified(DevTypes::KmbRgRevB, true, true, true, true)},
        {DevTypes::KmbRgRevC, Identified(DevTypes::KmbRgRevC, true, false, true, true)},
        {DevTypes::Kmb2, Identified(DevTypes::Kmb2, false, true, false, false)},
    };
    for (const auto& [type, device] : devices) {
        const QString text = ChoicesFile::Template(type, &device);
        const ChoicesFile f = ChoicesFile::Parse(text.toUtf8(), kFile);
        ASSERT_TRUE(f.Ok()) << type.toStdString() << ": " << f.Errors().value(0).Text().toStdString();
        EXPECT_FALSE(f.Entries().isEmpty()) << type.toStdString();
        TDevice applied = device;
        const ChoicesFile::Outcome r = f.ApplyTo(applied, type);
        EXPECT_TRUE(r.Ok()) << type.toStdString();
        EXPECT_TRUE(r.warnings.isEmpty()) << type.toStdString() << ": " << r.warnings.value(0).Text().toStdString();
        TDevice untouched = device;
        ApplyUntouchedPages(untouched, type);
        EXPECT_EQ(Fields(applied), Fields(untouched)) << type.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("PppoePass=password"))); // passwords are left empty
    }
    const QString kma = ChoicesFile::Template(DevTypes::KmaRg, nullptr);
    EXPECT_TRUE(ChoicesFile::Parse(kma.toUtf8(), kFile).Entries().isEmpty()); // all commented out
    for (const QString& key : ChoicesFile::Keys())
        EXPECT_EQ(kma.contains(u'#' + key + u'='), key != QStringLiteral("LanRole1")) << key.toStdString();
    const QString kmb2 = ChoicesFile::Template(DevTypes::Kmb2, nullptr);
    EXPECT_TRUE(kmb2.contains(QStringLiteral("#PppoeLogin=")));
    EXPECT_TRUE(kmb2.contains(QStringLiteral("#DcTcpPortMin=")));
    EXPECT_FALSE(kmb2.contains(QStringLiteral("Ssid=")));
    EXPECT_FALSE(kmb2.contains(QStringLiteral("PhoneRole")));
    EXPECT_FALSE(kmb2.contains(QStringLiteral("LanRole")));
}

} // namespace
