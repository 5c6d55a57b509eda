#include "UploadRig.h"

#include "upload/UploadRun.h"
#include "upload/WriterChoice.h"

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("&sessionKey=12345678");

QStringList KmbForwarding()
{
    const QString base = QStringLiteral("GET /scvrtsrv.cmd?action=add");
    const QString pc = QStringLiteral("&dstWanIf=ppp0.1&srvAddr=192.168.1.2");
    return {
        QStringLiteral("GET /scvrtsrv.cmd?action=view"),
        base + QStringLiteral("&srvName=uTorrent") + pc +
            QStringLiteral("&proto=0,&eStart=6881,&eEnd=6881,&iStart=6881,&iEnd=6881,") + kKey,
        QStringLiteral("GET /scvrtsrv.cmd?action=view"),
        base + QStringLiteral("&srvName=DC%2B%2B%20TCP") + pc +
            QStringLiteral("&proto=1,&eStart=1234,&eEnd=1235,&iStart=1234,&iEnd=1235,") + kKey,
        QStringLiteral("GET /scvrtsrv.cmd?action=view"),
        base + QStringLiteral("&srvName=DC%2B%2B%20UDP") + pc +
            QStringLiteral("&proto=2,&eStart=1236,&eEnd=1236,&iStart=1236,&iEnd=1236,") + kKey,
    };
}

QStringList KmbWifi()
{
    return {
        QStringLiteral("GET /wlcfg.html"),
        QStringLiteral("GET /wlcfg.wl?wlEnbl=1&wlSsid=Home&wlCountry=RU&wlMaxAssoc=16&wlHide=0&wlAPIsolation=0"
                       "&wlDisableWme=0&wlEnableWmf=1") + kKey,
        QStringLiteral("GET /wlsecurity.html"),
        QStringLiteral("GET /wlsecurity.wl?wlSsidIdx=0&wlAuthMode=psk2&wlWpaPsk=Wk12345678&wlWpaGtkRekey=0"
                       "&wlWpa=tkip+aes") + kKey,
    };
}

QStringList RevBPorts()
{
    return {QStringLiteral("GET /pmap.html"),
            QStringLiteral("GET /pmap.cgi?lanGroupCfgList=eth0.0/0|eth1.0/1|eth2.0/3|eth3.0/0|wl0/0|wl0.1/-1|wl0.2/-1"
                           "|wl0.3/-1") + kKey};
}

QStringList RevBPppoe()
{
    return {QStringLiteral("GET /pppoeusr.cmd"), QStringLiteral("GET /pmap.html"),
            QStringLiteral("GET /pppoeusr.cmd?action=savapply&pppEnable_1=1&pppUsername_1=abc&pppPassword_1=Pp1") +
                kKey};
}

QStringList RevBPhones()
{
    return {QStringLiteral("GET /pmap.html"),
            QStringLiteral("GET /sipsettings/set/?proxy=sip.example&enabled0=1&number0=5551001&auth0=5551001"
                           "&password0=Sp1&password0_changed=1&enabled1=1&number1=5551002&auth1=5551002&password1=Sp2"
                           "&password1_changed=1") + kKey};
}

QStringList KmaRg()
{
    const QString u = QStringLiteral("POST /cgi-bin/webif/user/");
    return {u + QStringLiteral("services-ports.sh"),
            u + QStringLiteral("services-inet.sh"),
            u + QStringLiteral("network-nat.sh"),
            u + QStringLiteral("network-nat.sh"),
            u + QStringLiteral("network-nat.sh"),
            u + QStringLiteral("pbx-sip.sh"),
            u + QStringLiteral("pbx-fxs.sh"),
            u + QStringLiteral("pbx-fxs.sh"),
            u + QStringLiteral("network-wifi.sh"),
            QStringLiteral("GET /cgi-bin/webif/user/config.sh?mode=save"),
            QStringLiteral("GET /cgi-bin/webif/user/reboot.sh?reboot=1")};
}

// The table below fills these members by position, so their order must not change without it.
struct SequenceCase
{
    const char* type;
    int kmbMajor, kmbMinor;
    bool admin;
    const char* writer;
    QStringList requests;
    // Only the sum of the pauses is compared, so a pause moved to another place in the sequence
    // would go unnoticed here.
    int pausedMs;
};

class WriterSequence : public testing::TestWithParam<SequenceCase>
{
};

TEST_P(WriterSequence, SendsTheRequestsInOrderAndEndsThePage)
{
    const SequenceCase& c = GetParam();
    UploadRig rig(QString::fromLatin1(c.type), c.kmbMajor, c.kmbMinor);
    rig.session.UseAdminAccount = c.admin;
    EXPECT_EQ(UploadRun::Run(rig.context), QString::fromLatin1(c.writer));
    EXPECT_EQ(rig.web.requests, c.requests);
    EXPECT_EQ(rig.clock.TotalSlept(), c.pausedMs);
    EXPECT_TRUE(rig.session.ConfigSaved);
    EXPECT_FALSE(rig.web.MultipartMode());
    // Multipart mode is on for every request of the sequence, GETs included.
    EXPECT_FALSE(rig.web.multipartSeen.contains(false));
    EXPECT_TRUE(rig.dialogs.shown.isEmpty()) << rig.dialogs.shown.join(u'\n').toStdString();
    const bool kma = QLatin1String(c.type) == QLatin1String("KMA-RG");
    EXPECT_EQ(rig.rows.reports, kma ? 0 : 1);
    EXPECT_EQ(rig.rows.rebootWaits, kma ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllWriters, WriterSequence,
    testing::Values(
        SequenceCase{"KMA-RG", 0, 0, false, "SaveConfigHandler_KmaRg", KmaRg(), 0},
        SequenceCase{"KMB-RG", 2, 4, false, "SaveConfigHandler_KmbRg",
                     QStringList{QStringLiteral("GET /pppsettings/set/?username=abc&password=Pp1")} + KmbForwarding() +
                         QStringList{QStringLiteral("GET /sipsettings/set/?proxy=sip.example&enabled0=1&number0=5551001"
                                                    "&password0=Sp1&enabled1=1&number1=5551002&password1=Sp2")} +
                         KmbWifi(),
                     4000},
        SequenceCase{
            "KMB-RG", 2, 9, true, "SaveConfigHandler_KmbRg",
            QStringList{QStringLiteral("GET /wansrvc_ex.cmd?wanservice=0"),
                        QStringLiteral("GET /wansrvc_ex.cmd?wanservice=0") + kKey +
                            QStringLiteral("&enblService=1&serviceName=PPPoE&ntwkPrtcl=12&useTaggedService=0"
                                           "&pppUserName=abc&pppPassword=Pp1&enblNat_pppoe=1&pppAuthMethod=0"
                                           "&submit=+Apply%2FSave+")} +
                KmbForwarding() +
                QStringList{
                    QStringLiteral("GET /voicesip_basic.html"),
                    QStringLiteral(
                        "GET /voicesipapply.cmd?currentview=basic&ifName=ppp0.1&localeName0=RUS&domainName0="
                        "&dialPlan0=[1-9]xxx|xx%2B*|xx%2B%23|00x.T|011x.T|x%2BT&enblProxy0=on&proxyAddr0=sip.example"
                        "&proxyPort0=5060&enblOutbound0=on&obProxyAddr0=sip.example&obProxyPort0=5060&enblReg0=on"
                        "&regAddr0=sip.example&regPort0=5060"
                        "&lineEnabled0_0=on&extension0_0=5551001&dispName0_0=5551001&authName0_0=5551001"
                        "&password0_0=Sp1&voicePtime0_0=20&codecList0_0=G.711ALaw,G.729a,G.723.1,G.726_24,G.726_32,"
                        "G.726_32"
                        "&lineEnabled0_1=on&extension0_1=5551002&dispName0_1=5551002&authName0_1=5551002"
                        "&password0_1=Sp2&voicePtime0_1=20&codecList0_1=G.711ALaw,G.729a,G.723.1,G.726_24,G.726_32,"
                        "G.726_32") + kKey} +
                KmbWifi(),
            4000},
        // rev.B runs WiFi first, then ports.
        SequenceCase{"KMA-RG:rev.B", 0, 0, false, "SaveConfigHandler_KmaRg_RevB",
                     KmbWifi() + RevBPorts() + RevBPppoe() + KmbForwarding() + RevBPhones(), 4000},
        SequenceCase{"KMB-RG", 2, 8, false, "SaveConfigHandler_KmbRg_2_8",
                     KmbWifi() + RevBPorts() + RevBPppoe() + KmbForwarding() + RevBPhones(), 4500},
        SequenceCase{"KMB-RG:rev.B", 0, 0, false, "SaveConfigHandler_KmbRg_RevB",
                     KmbWifi() + RevBPorts() + RevBPppoe() + KmbForwarding() + RevBPhones(), 4500},
        SequenceCase{"KMB-RG:rev.C", 3, 0, false, "SaveConfigHandler_KmbRg_RevC",
                     KmbWifi() + RevBPorts() + RevBPppoe() + KmbForwarding() + RevBPhones(), 4500},
        SequenceCase{"KMB-2", 2, 4, false, "SaveConfigHandler_Kmb2",
                     QStringList{QStringLiteral("GET /pppsettings/set/?username=abc&password=Pp1")} + KmbForwarding(),
                     3000},
        SequenceCase{"KMB-2", 2, 8, false, "SaveConfigHandler_Kmb2_2_8", RevBPppoe() + KmbForwarding(), 3000}));

TEST(WriterChoice, FollowsTypeAndFirmwareGeneration)
{
    struct Case
    {
        const char* type;
        int major, minor;
        const char* writer;
    } cases[] = {
        {"KMB-RG", 2, 8, "SaveConfigHandler_KmbRg_2_8"},  {"KMB-RG", 3, 0, "SaveConfigHandler_KmbRg_2_8"},
        {"KMB-RG", 2, 9, "SaveConfigHandler_KmbRg"},      {"KMB-RG", 2, 4, "SaveConfigHandler_KmbRg"},
        {"KMB-2", 2, 8, "SaveConfigHandler_Kmb2_2_8"},    {"KMB-2", 2, 9, "SaveConfigHandler_Kmb2"},
        {"KMB-RG:rev.B", 2, 2, "SaveConfigHandler_KmbRg_RevB"}, {"KMB-RG:rev.C", 2, 9, "SaveConfigHandler_KmbRg_RevC"},
        {"KMB-RG:rev.C", 3, 1, "SaveConfigHandler_KmbRg_RevC"}, {"KMA-RG:rev.B", 2, 8, "SaveConfigHandler_KmaRg_RevB"},
        {"KMA-RG", 3, 0, "SaveConfigHandler_KmaRg"},      {"kma-rg", 0, 0, ""},
        {"KMB-RG:rev.D", 2, 8, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriterChoice::ClassFor(QString::fromLatin1(c.type), c.major, c.minor), QLatin1String(c.writer))
            << c.type << ' ' << c.major << '.' << c.minor;
}

TEST(UploadRun, UnknownTypeShowsTheGuardAndSendsNothing)
{
    UploadRig rig(QStringLiteral("KMC-1"));
    EXPECT_TRUE(UploadRun::Run(rig.context).isEmpty());
    EXPECT_EQ(rig.dialogs.shown,
              QStringList{QStringLiteral("AutoUpdateKmaKmb: Не удалось найти обработчик сохранения конфигурации")});
    EXPECT_TRUE(rig.web.requests.isEmpty());
    EXPECT_TRUE(rig.rows.rows.empty());
}

TEST(UploadRun, ProtocolErrorEndsTheSequenceWithTheRowsAsTheyWere)
{
    UploadRig rig(QStringLiteral("KMB-RG"));
    rig.web.FailStatus(QStringLiteral("/sipsettings/set/"), 404);
    EXPECT_THROW(UploadRun::Run(rig.context), HttpProtocolError);
    // The first 22 characters are the method, the path and the question mark, so the query is left
    // out. Being the last request, it shows that nothing was sent after the failure.
    EXPECT_EQ(rig.web.requests.last().left(22), QStringLiteral("GET /sipsettings/set/?"));
    EXPECT_EQ(rig.rows.State(StatusRow::Internet), QStringLiteral("ok"));
    EXPECT_EQ(rig.rows.State(StatusRow::FileSharing), QStringLiteral("ok"));
    EXPECT_EQ(rig.rows.State(StatusRow::Phones), QStringLiteral("Загрузка ..."));
    EXPECT_EQ(rig.rows.reports, 0);
    EXPECT_FALSE(rig.session.ConfigSaved);
    // Multipart mode must be switched off on the way out through an exception too, not just after
    // a full run.
    EXPECT_FALSE(rig.web.MultipartMode());
}

TEST(RebootWait, MovesOnAtTheNinetyFirstTick)
{
    RebootWait wait;
    for (int i = 1; i <= 90; ++i)
        ASSERT_FALSE(wait.Tick()) << i;
    EXPECT_TRUE(wait.Tick());
    EXPECT_EQ(wait.Ticks(), 91);
}

} // namespace
