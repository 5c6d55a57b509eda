#include "UploadRig.h"

#include "core/configure/writers/PlannedWrites.h"
#include "core/configure/writers/QueryText.h"
#include "core/configure/writers/SaveConfigHandler_KmaRg.h"
#include "core/configure/writers/SaveConfigHandler_KmaRg_RevB.h"
#include "core/configure/writers/UploadRun.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(const FormFields& fields)
{
    QStringList names;
    for (const auto& f : fields)
        names << f.first;
    return names;
}

QStringList Pairs(const FormFields& fields)
{
    QStringList pairs;
    for (const auto& f : fields)
        pairs << f.first + u'=' + f.second;
    return pairs;
}

QStringList Split(const char* text)
{
    return QString::fromUtf8(text).split(u' ');
}

// The post of a KMA-RG run to the script.
FormFields PostTo(const UploadRig& rig, const QString& script, int nth = 0)
{
    int seen = 0, post = 0;
    for (const QString& r : rig.web.requests) {
        if (!r.startsWith(QLatin1String("POST ")))
            continue;
        if (r.contains(script) && seen++ == nth)
            return rig.web.posts.at(post).second;
        ++post;
    }
    return {};
}

TEST(KmaRgWriter, PortRolesAndInternetFields)
{
    UploadRig rig(QStringLiteral("KMA-RG"));
    UploadRun::Run(rig.context);
    EXPECT_EQ(Pairs(PostTo(rig, QStringLiteral("services-ports.sh"))),
              Split("submit=1 port1=Internet port2=STB port3=VoIP port4=Internet iptv=1 action=Сохранить_изменения")
                  .replaceInStrings(QStringLiteral("_"), QStringLiteral(" ")));
    EXPECT_EQ(Pairs(PostTo(rig, QStringLiteral("services-inet.sh"))),
              Split("submit=1 startup=auto proto=pppoe username=abc password=Pp1 password_changed=true mtu= "
                    "lan_ip=192.168.1.1 lan_mask=255.255.255.0 action=Сохранить_изменения")
                  .replaceInStrings(QStringLiteral("_изм"), QStringLiteral(" изм")));
    EXPECT_EQ(Pairs(PostTo(rig, QStringLiteral("network-nat.sh"), 1)),
              Split("submit=1 name=DC++_TCP proto=tcp localip=192.168.1.2 service=specify int_port=1234 wan=any "
                    "start_port=1234 end_port=1235 add_rule=add_rule")
                  .replaceInStrings(QStringLiteral("++_"), QStringLiteral("++ ")));
    for (StatusRow row : {StatusRow::Ports, StatusRow::Internet, StatusRow::FileSharing, StatusRow::Phones,
                          StatusRow::WiFi, StatusRow::Apply})
        EXPECT_EQ(rig.rows.State(row), QStringLiteral("ok")) << StatusRowKey(row).toStdString();
}

TEST(KmaRgWriter, PhoneLineFormFollowsTheFirmware)
{
    struct Case
    {
        int major, minor;
        const char* lineTargets;
    } cases[] = {
        {5, 1000, "pbx-fxs.sh?num=0 pbx-fxs.sh?num=1"},
        {6, 0, "pbx-fxs.sh pbx-fxs.sh"},
        {4, 1743, "pbx-fxs.sh pbx-fxs.sh"},
        {4, 1742, "pbx-fxs.sh pbx-fxss.sh"},
    };
    for (const Case& c : cases) {
        UploadRig rig(QStringLiteral("KMA-RG"));
        rig.device().FwMajor = c.major;
        rig.device().FwMinor = c.minor;
        UploadRun::Run(rig.context);
        QStringList lines;
        for (const QString& r : rig.web.requests)
            if (r.contains(QLatin1String("/pbx-fxs")))
                lines << r.mid(r.lastIndexOf(u'/') + 1);
        EXPECT_EQ(lines.join(u' '), QLatin1String(c.lineTargets)) << c.major << '.' << c.minor;
    }
}

TEST(KmaRgWriter, UnusedLinesSendTheShortFormsAndNullDomain)
{
    UploadRig newer(QStringLiteral("KMA-RG"));
    newer.device().PhoneRole = {0, 0};
    UploadRun::Run(newer.context);
    const FormFields sip = PostTo(newer, QStringLiteral("pbx-sip.sh"));
    EXPECT_EQ(Pairs(sip).mid(1, 4), Split("sip_en= registrar_ip=NULL proxy_ip=NULL domain=NULL"));
    EXPECT_FALSE(Names(PostTo(newer, QStringLiteral("pbx-fxs.sh"), 0)).contains(QStringLiteral("enabled")));
    EXPECT_EQ(Names(PostTo(newer, QStringLiteral("pbx-fxs.sh"), 1)).mid(0, 3), Split("submit num phone"));

    UploadRig older(QStringLiteral("KMA-RG"));
    older.device().FwMinor = 1000;
    older.device().PhoneRole = {0, 1};
    UploadRun::Run(older.context);
    EXPECT_EQ(Pairs(PostTo(older, QStringLiteral("pbx-fxs.sh"))),
              QStringList({QStringLiteral("submit=1"), QStringLiteral("phone1=5551001"),
                           QStringLiteral("action=Сохранить изменения")}));
    EXPECT_EQ(Names(PostTo(older, QStringLiteral("pbx-fxss.sh"))),
              Split("submit enabled phone2 username2 authname2 authpass2 pass_changed minonhook2 minflash minpulse "
                    "interdigit gainr2 gaint2 calltransfer2 action"));
    EXPECT_EQ(older.rows.State(StatusRow::Phones), QStringLiteral("ok"));
}

TEST(KmaRgWriter, WifiSwitchedOffSendsPlaceholders)
{
    UploadRig rig(QStringLiteral("KMA-RG"));
    rig.device().WifiOn = false;
    UploadRun::Run(rig.context);
    const QStringList pairs = Pairs(PostTo(rig, QStringLiteral("network-wifi.sh")));
    EXPECT_EQ(pairs.mid(0, 5), Split("submit=1 ssid=NULL security_opt=2 wpa_passphrase=ZXCVZXCV wpa_pairwise=TKIP_CCMP")
                                   .replaceInStrings(QStringLiteral("_CCMP"), QStringLiteral(" CCMP")));
    EXPECT_EQ(pairs.size(), 18);
    EXPECT_EQ(pairs.last(), QStringLiteral("action=1"));
}

TEST(KmaRgWriter, WithoutWifiOrPhonesNothingIsSentForThemAndTheRowsShowSuccess)
{
    UploadRig rig(QStringLiteral("KMA-RG"));
    rig.device().HasWifi = false;
    rig.device().HasPhone = false;
    UploadRun::Run(rig.context);
    EXPECT_FALSE(rig.web.requests.join(u' ').contains(QLatin1String("network-wifi")));
    EXPECT_FALSE(rig.web.requests.join(u' ').contains(QLatin1String("pbx-")));
    EXPECT_EQ(rig.rows.State(StatusRow::WiFi), QStringLiteral("ok"));
    EXPECT_EQ(rig.rows.State(StatusRow::Phones), QStringLiteral("ok"));
}

TEST(KmaRgWriter, EmptyFirstPortsSkipRulesAndOnlyTheUdpRuleMarksTheRow)
{
    UploadRig rig(QStringLiteral("KMA-RG"));
    rig.device().TorrentPortMin.clear();
    rig.device().DcUdpPortMin.clear();
    UploadRun::Run(rig.context);
    EXPECT_EQ(rig.web.requests.filter(QStringLiteral("network-nat.sh")).size(), 1);
    EXPECT_EQ(PostTo(rig, QStringLiteral("network-nat.sh")).at(1).second, QStringLiteral("DC++ TCP"));
    EXPECT_EQ(rig.rows.State(StatusRow::FileSharing), QStringLiteral("Загрузка ..."));
}

TEST(KmaRgWriter, SocketFailures)
{
    struct Case
    {
        const char* failing;
        StatusRow row;
        const char* rowState;
        const char* box;
        bool saved;
        int rebootWaits;
    } cases[] = {
        {"/cgi-bin/webif/user/services-ports.sh", StatusRow::Ports, "Загрузка ...",
         "Не удалось загрузить информацию о портах", true, 1},
        {"/cgi-bin/webif/user/services-inet.sh", StatusRow::Internet, "failed",
         "Не удалось загрузить информацию о логине/пароле", true, 1},
        {"/cgi-bin/webif/user/pbx-sip.sh", StatusRow::Phones, "failed", "Не удалось загрузить настройки Domain", true,
         1},
        {"/cgi-bin/webif/user/config.sh", StatusRow::Apply, "failed", "Не удалось применить настройки", false, 1},
        {"/cgi-bin/webif/user/reboot.sh", StatusRow::Reboot, "failed", "Не удалось перезагрузить устройство", true, 0},
    };
    for (const Case& c : cases) {
        UploadRig rig(QStringLiteral("KMA-RG"));
        rig.web.FailSocket(QLatin1String(c.failing));
        UploadRun::Run(rig.context);
        EXPECT_EQ(rig.rows.State(c.row), QString::fromUtf8(c.rowState)) << c.failing;
        EXPECT_EQ(rig.dialogs.boxes, QStringList{QStringLiteral("AutoUpdateKmaKmb: ") + QString::fromUtf8(c.box)});
        EXPECT_EQ(rig.session.ConfigSaved, c.saved) << c.failing;
        EXPECT_EQ(rig.rows.rebootWaits, c.rebootWaits) << c.failing;
        // The later steps still run: the reboot request is always the last one.
        EXPECT_TRUE(rig.web.requests.last().contains(QLatin1String("reboot.sh?reboot=1"))) << c.failing;
    }
    // A failed Internet post keeps its text visible under the failure icon.
    UploadRig rig(QStringLiteral("KMA-RG"));
    rig.web.FailSocket(QStringLiteral("/cgi-bin/webif/user/services-inet.sh"));
    UploadRun::Run(rig.context);
    EXPECT_TRUE(rig.rows.rows[StatusRow::Internet].textVisible);
    // A failed SIP form ends the phone step: no line form follows.
    UploadRig sip(QStringLiteral("KMA-RG"));
    sip.web.FailSocket(QStringLiteral("/cgi-bin/webif/user/pbx-sip.sh"));
    UploadRun::Run(sip.context);
    EXPECT_EQ(sip.web.requests.filter(QStringLiteral("pbx-fxs")).size(), 0);
}

TEST(RevBWriter, PortGroupsAndWifiGroups)
{
    EXPECT_EQ(SaveConfigHandler_KmaRg_RevB::LanGroups({2, 2, 2, 2}, true),
              QStringLiteral("eth0.0/3|eth1.0/3|eth2.0/3|eth3.0/3|wl0/0|wl0.1/-1|wl0.2/-1|wl0.3/-1"));
    EXPECT_EQ(SaveConfigHandler_KmaRg_RevB::LanGroups({0, 1, 2, 0}, false),
              QStringLiteral("eth0.0/0|eth1.0/1|eth2.0/3|eth3.0/0|wl0/-1|wl0.1/-1|wl0.2/-1|wl0.3/-1"));
}

TEST(RevBWriter, ParameterSuffix)
{
    struct Case
    {
        const char* page;
        const char* suffix;
    } cases[] = {
        {"<input name='pppUsername_2' value=''>", "2"},
        {"x\n<input name='pppUsername_1_0' value=''>\n<input name='pppUsername_7'>", "1_0"},
        {"<input name='pppUsername_' value=''>", ""},
        {"<input name='pppUsername_123456789012345678'>", "0"},
        {"<input name=\"pppUsername_2\">", "0"},
        {"<input name='pppUsername_0'>", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveConfigHandler_KmaRg_RevB::ParameterSuffix(QString::fromLatin1(c.page).split(u'\n')),
                  QLatin1String(c.suffix))
            << c.page;
}

TEST(RevBWriter, MissingSuffixShowsItsDialogAndSendsNoLogin)
{
    for (const char* page : {"<p>no marker</p>\n", "<input name='pppUsername_0'>\n"}) {
        UploadRig rig(QStringLiteral("KMA-RG:rev.B"));
        rig.web.Page(QStringLiteral("/pppoeusr.cmd"), QString::fromLatin1(page));
        UploadRun::Run(rig.context);
        EXPECT_TRUE(rig.dialogs.boxes.contains(
            QStringLiteral("Ошибка чтения параметров: Не найдены имена параметров для настройки PPPoE")));
        EXPECT_TRUE(rig.web.requests.filter(QStringLiteral("savapply")).isEmpty());
        EXPECT_EQ(rig.rows.State(StatusRow::Internet), QStringLiteral("Загрузка ..."));
        EXPECT_EQ(rig.rows.reports, 1);
    }
}

TEST(RevBWriter, UnreadablePppoePageEndsTheSequence)
{
    UploadRig rig(QStringLiteral("KMB-RG:rev.B"));
    rig.web.FailSocket(QStringLiteral("/pppoeusr.cmd"));
    EXPECT_THROW(UploadRun::Run(rig.context), SocketError);
    EXPECT_EQ(rig.web.requests.last(), QStringLiteral("GET /pppoeusr.cmd"));
    EXPECT_EQ(rig.rows.reports, 0);
    EXPECT_FALSE(rig.session.ConfigSaved);
}

TEST(RevBWriter, UnusedLinesKeepTheirEmptyBlocks)
{
    UploadRig rig(QStringLiteral("KMA-RG:rev.B"));
    rig.device().PhoneRole = {0, 0};
    rig.device().SipDomain.clear();
    UploadRun::Run(rig.context);
    EXPECT_EQ(rig.web.requests.filter(QStringLiteral("/sipsettings/set/")).value(0),
              QStringLiteral("GET /sipsettings/set/?proxy=&enabled0=&number0=&auth0=&password0=&password0_changed=1"
                             "&enabled1=&number1=&auth1=&password1=&password1_changed=1&sessionKey=12345678"));
}

TEST(Kmb28Writer, OnlyFileSharingWhenNothingElseIsAllowed)
{
    UploadRig rig(QStringLiteral("KMB-RG"), 2, 8);
    TDevice& d = rig.device();
    d.UseInternet = d.HasPhone = d.HasWifi = d.UsePortRoles = d.UseP2p = false;
    EXPECT_EQ(UploadRun::Run(rig.context), QStringLiteral("SaveConfigHandler_KmbRg_2_8"));
    EXPECT_TRUE(rig.web.requests.isEmpty()) << rig.web.requests.join(u'\n').toStdString();
    for (StatusRow row : {StatusRow::Ports, StatusRow::Internet, StatusRow::Phones, StatusRow::WiFi, StatusRow::Apply,
                          StatusRow::Reboot})
        EXPECT_EQ(rig.rows.State(row), QStringLiteral("hidden")) << StatusRowKey(row).toStdString();
    EXPECT_EQ(rig.rows.State(StatusRow::FileSharing), QStringLiteral("ok"));
    EXPECT_EQ(rig.rows.reports, 1);
    // Nothing reached the terminal: no configuration was written, so the adapter is not kept for one.
    EXPECT_FALSE(rig.session.ConfigSaved);
}

TEST(KmbRgWriter, FailedTorrentRuleStillSendsTheOthersAndFailsTheRow)
{
    UploadRig rig(QStringLiteral("KMB-RG"));
    rig.web.FailSocket(QStringLiteral("/scvrtsrv.cmd?action=add&srvName=uTorrent"));
    UploadRun::Run(rig.context);
    EXPECT_EQ(rig.web.requests.filter(QStringLiteral("action=add")).size(), 3);
    EXPECT_EQ(rig.rows.State(StatusRow::FileSharing), QStringLiteral("failed"));
    EXPECT_EQ(rig.dialogs.boxes, QStringList{QStringLiteral("AutoUpdateKmaKmb: Не удалось загрузить настройки uTorrent")});
}

TEST(KmbRgWriter, WifiOffAndWifiAbsent)
{
    UploadRig off(QStringLiteral("KMB-RG"));
    off.device().WifiOn = false;
    UploadRun::Run(off.context);
    EXPECT_TRUE(off.web.requests.contains(QStringLiteral("GET /wlsecurity.wl?&sessionKey=12345678")));
    EXPECT_EQ(off.web.requests.filter(QStringLiteral("wlEnbl=0&wlSsid=Home&")).size(), 1);

    UploadRig absent(QStringLiteral("KMB-RG"));
    absent.device().HasWifi = false;
    UploadRun::Run(absent.context);
    EXPECT_TRUE(absent.web.requests.filter(QStringLiteral("/wl")).isEmpty());
    EXPECT_EQ(absent.rows.State(StatusRow::WiFi), QStringLiteral("ok"));
    EXPECT_EQ(absent.rows.rows[StatusRow::WiFi].text, QStringLiteral("Wi-Fi не используется"));
}

TEST(KmbRgWriter, WifiRowShowsTheSecurityResult)
{
    UploadRig rig(QStringLiteral("KMB-RG"));
    rig.web.FailSocket(QStringLiteral("/wlcfg.wl"));
    UploadRun::Run(rig.context);
    EXPECT_EQ(rig.rows.State(StatusRow::WiFi), QStringLiteral("ok"));
    UploadRig sec(QStringLiteral("KMB-RG"));
    sec.web.FailSocket(QStringLiteral("/wlsecurity.wl"));
    UploadRun::Run(sec.context);
    EXPECT_EQ(sec.rows.State(StatusRow::WiFi), QStringLiteral("failed"));
}

TEST(KmbRgWriter, WepSendsThePlaceholderSecondKey)
{
    UploadRig rig(QStringLiteral("KMB-RG"));
    rig.device().WifiSecMode = 1;
    rig.device().WifiKey = QStringLiteral("abcde");
    UploadRun::Run(rig.context);
    EXPECT_TRUE(rig.web.requests.contains(
        QStringLiteral("GET /wlsecurity.wl?wlSsidIdx=0&wlAuthMode=open&wlWep=enabled&wlKeyIndex=1&wlKeys=abcde"
                       "&wlKeyBit=0&wlKeyIndex=1&wlKeys=mnbvcxzlkjhgf&sessionKey=12345678")));
}

TEST(Kmb2Writer, WithoutInternetOnlyFileSharingShows)
{
    UploadRig rig(QStringLiteral("KMB-2"));
    rig.device().UseInternet = false;
    UploadRun::Run(rig.context);
    for (StatusRow row : {StatusRow::Ports, StatusRow::Internet, StatusRow::Phones, StatusRow::WiFi, StatusRow::Apply,
                          StatusRow::Reboot})
        EXPECT_EQ(rig.rows.State(row), QStringLiteral("hidden"));
    EXPECT_EQ(rig.web.requests.size(), 6);
    EXPECT_EQ(rig.rows.reports, 1);
}

TEST(QueryText, EncodesOnlyWhatWouldChangeTheQuery)
{
    struct Case
    {
        const char* value;
        const char* sent;
    } cases[] = {
        {"plain.Value-1_x", "plain.Value-1_x"}, {"a&b=c", "a%26b%3Dc"},   {"50% #1+", "50%25%20%231%2B"},
        {"дом", "%D0%B4%D0%BE%D0%BC"},          {"user@isp", "user@isp"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryText::Value(QString::fromUtf8(c.value)), QLatin1String(c.sent)) << c.value;
}

TEST(QueryText, MasksSecretsInUrls)
{
    const QString url = QStringLiteral("http://h/pppoeusr.cmd?action=savapply&pppUsername_1=abc&pppPassword_1=S3"
                                       "&password0=&password0_changed=1&wlWpaPsk=K&sessionKey=12345678");
    EXPECT_EQ(QueryText::MaskSecrets(url, QStringLiteral("***")),
              QStringLiteral("http://h/pppoeusr.cmd?action=savapply&pppUsername_1=abc&pppPassword_1=***"
                             "&password0=&password0_changed=1&wlWpaPsk=***&sessionKey=12345678"));
    EXPECT_EQ(QueryText::ForLog(url), QStringLiteral("http://h/pppoeusr.cmd?action=savapply&pppUsername_1=abc"
                                                     "&pppPassword_1=&password0=&password0_changed=1&wlWpaPsk="
                                                     "&sessionKey=********"));
}

TEST(QueryText, UserValuesWithQueryCharactersReachTheTerminalIntact)
{
    UploadRig rig(QStringLiteral("KMB-RG"));
    rig.device().PppoeLogin = QStringLiteral("a&b");
    rig.device().PppoePass = QStringLiteral("p=1 #");
    UploadRun::Run(rig.context);
    EXPECT_EQ(rig.web.requests.first(), QStringLiteral("GET /pppsettings/set/?username=a%26b&password=p%3D1%20%23"));
}

TEST(DryRun, ReadsButPlansTheWritesItWouldSend)
{
    for (const char* type : {"KMA-RG", "KMA-RG:rev.B", "KMB-RG", "KMB-2"}) {
        UploadRig real(QString::fromLatin1(type));
        UploadRun::Run(real.context);

        UploadRig dry(QString::fromLatin1(type));
        PlannedWrites planned;
        dry.context.dryRun = &planned;
        UploadRun::Run(dry.context);
        QStringList reads, planned2;
        for (const QString& r : real.web.requests)
            if (dry.web.requests.contains(r))
                reads << r;
        // Every request of the dry run is a read, and the real run made the same reads.
        EXPECT_EQ(dry.web.requests, reads) << type;
        for (const QString& r : dry.web.requests)
            EXPECT_TRUE(r.startsWith(QLatin1String("GET ")) && !r.contains(QLatin1String("action=add")) &&
                        !r.contains(QLatin1String("sessionKey")))
                << r.toStdString();
        for (const auto& w : planned.Writes())
            planned2 << w.method + u' ' + UploadWeb::Target(w.url);
        QStringList writes = real.web.requests;
        for (const QString& r : reads)
            writes.removeOne(r);
        EXPECT_EQ(planned2, writes) << type;
    }
}

TEST(DryRun, PrintsSecretsAsStars)
{
    UploadRig rig(QStringLiteral("KMA-RG"));
    PlannedWrites planned;
    rig.context.dryRun = &planned;
    UploadRun::Run(rig.context);
    const QString text = planned.Lines().join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("  password=***")));
    EXPECT_TRUE(text.contains(QStringLiteral("  action=????????? ?????????")));
    for (const char* secret : {"Pp1", "Sp1", "Sp2", "Wk12345678"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
}

} // namespace
