#pragma once

#include "QtPrinters.h"

#include "core/session/Session.h"

#include <QRegularExpression>
#include <QStringList>
#include <ostream>

// A full set of configuration choices with every area allowed, and the requests each writer sends for
// it ("GET target" / "POST target", the session key written as 12345678), shared by the writer tests
// against the recording client and against the simulator.
namespace WriterRequests {

// The type and the KMB firmware numbers come from the caller, while everything else is fixed, so
// sessions of different device types carry the same choices. The two phone lines and the passwords
// all have different values, so a writer that swaps them produces a target that does not match.
inline void FillFullChoices(Session& session, const QString& type, int kmbMajor, int kmbMinor)
{
    session.DevType = type;
    session.my_ip_addr = QStringLiteral("192.168.1.2");
    session.my_mask = QStringLiteral("255.255.255.0");
    session.KmbFwMajor = kmbMajor;
    session.KmbFwMinor = kmbMinor;
    TDevice& d = session.EnsureDevice();
    d.HasPhone = d.HasWifi = d.UseInternet = d.UseP2p = d.UsePortRoles = true;
    d.WifiOn = true;
    d.FwMajor = 4;
    d.FwMinor = 2000;
    // The third port's role 2 is expected as 3 in RevBPorts ("eth2.0/3"), while roles 0 and 1
    // appear there unchanged.
    d.LanRole = {0, 1, 2, 0};
    d.PhoneRole = {1, 1};
    d.PppoeLogin = QStringLiteral("abc");
    d.PppoePass = QStringLiteral("Pp1");
    d.PhoneNumber = {QStringLiteral("5551001"), QStringLiteral("5551002")};
    d.PhonePass = {QStringLiteral("Sp1"), QStringLiteral("Sp2")};
    d.SipDomain = QStringLiteral("sip.example");
    d.Ssid = QStringLiteral("Home");
    // Mode 3 goes with wlAuthMode=psk2 and wlWpa=tkip+aes in KmbWifi.
    d.WifiSecMode = 3;
    d.WifiKey = QStringLiteral("Wk12345678");
    // Torrent and DC UDP use a single port, so start and end are equal in the expected rule; DC
    // TCP spans 1234 to 1235 and so covers a real range.
    d.TorrentPortMin = d.TorrentPortMax = QStringLiteral("6881");
    d.DcTcpPortMin = QStringLiteral("1234");
    d.DcTcpPortMax = QStringLiteral("1235");
    d.DcUdpPortMin = d.DcUdpPortMax = QStringLiteral("1236");
}

// A target with its session key, whatever it was, written as 12345678.
inline QString SameKey(QString target)
{
    // At least one digit is required, so a target with no key, or with an empty one, comes back
    // unchanged and still differs from the lists. The match stops at the first non-digit, which
    // keeps any parameters after the key.
    static const QRegularExpression key(QStringLiteral("sessionKey=[0-9]+"));
    return target.replace(key, QStringLiteral("sessionKey=12345678"));
}

// Starts with an ampersand, so it can only follow a target that already has a query.
inline const QString kKey = QStringLiteral("&sessionKey=12345678");

// Three rules, each an add preceded by its own view request, six requests in all. The proto value
// runs 0, 1, 2 for uTorrent, DC++ TCP and DC++ UDP, and external and internal ports are the same.
// The rule names are percent-encoded: "DC%2B%2B%20TCP" is "DC++ TCP".
inline QStringList KmbForwarding()
{
    const QString base = QStringLiteral("GET /scvrtsrv.cmd?action=add");
    // The address is the my_ip_addr set in FillFullChoices.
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

// Two pairs of a page request and a keyed change: the network settings first, then the security
// settings.
inline QStringList KmbWifi()
{
    return {
        QStringLiteral("GET /wlcfg.html"),
        QStringLiteral("GET /wlcfg.wl?wlEnbl=1&wlSsid=Home&wlCountry=RU&wlMaxAssoc=16&wlHide=0&wlAPIsolation=0"
                       "&wlDisableWme=0&wlEnableWmf=1") +
            kKey,
        QStringLiteral("GET /wlsecurity.html"),
        QStringLiteral("GET /wlsecurity.wl?wlSsidIdx=0&wlAuthMode=psk2&wlWpaPsk=Wk12345678&wlWpaGtkRekey=0"
                       "&wlWpa=tkip+aes") +
            kKey,
    };
}

inline QStringList RevBPorts()
{
    return {QStringLiteral("GET /pmap.html"),
            QStringLiteral("GET /pmap.cgi?lanGroupCfgList=eth0.0/0|eth1.0/1|eth2.0/3|eth3.0/0|wl0/0|wl0.1/-1|wl0.2/-1"
                           "|wl0.3/-1") +
                kKey};
}

// Two pages are requested before the one keyed change, unlike the single unkeyed request that
// opens KmbRgUser and Kmb2.
inline QStringList RevBPppoe()
{
    return {QStringLiteral("GET /pppoeusr.cmd"), QStringLiteral("GET /pmap.html"),
            QStringLiteral("GET /pppoeusr.cmd?action=savapply&pppEnable_1=1&pppUsername_1=abc&pppPassword_1=Pp1") +
                kKey};
}

// Differs from the phone request in KmbRgUser by the auth and password_changed fields and by the
// session key. The auth value repeats the phone number.
inline QStringList RevBPhones()
{
    return {QStringLiteral("GET /pmap.html"),
            QStringLiteral("GET /sipsettings/set/?proxy=sip.example&enabled0=1&number0=5551001&auth0=5551001"
                           "&password0=Sp1&password0_changed=1&enabled1=1&number1=5551002&auth1=5551002&password1=Sp2"
                           "&password1_changed=1") +
                kKey};
}

// Nine posts, then the save and the reboot, which must stay last. The repeated targets tell
// nothing about which rule or phone line they carry; KmaRgPostFields lists the field names of the
// posts in the same order, so a post added or moved here needs the same change there.
inline QStringList KmaRg()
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

inline QStringList KmbRgUser()
{
    return QStringList{QStringLiteral("GET /pppsettings/set/?username=abc&password=Pp1")} + KmbForwarding() +
           QStringList{QStringLiteral("GET /sipsettings/set/?proxy=sip.example&enabled0=1&number0=5551001"
                                      "&password0=Sp1&enabled1=1&number1=5551002&password1=Sp2")} +
           KmbWifi();
}

// The key sits in the middle of the second WAN request rather than at its end, so it is joined
// between two pieces of the target. The sequence is 2 WAN, 6 forwarding, 2 voice and 4 Wi-Fi
// requests, 14 in all.
inline QStringList KmbRgAdmin()
{
    return QStringList{QStringLiteral("GET /wansrvc_ex.cmd?wanservice=0"),
                       QStringLiteral("GET /wansrvc_ex.cmd?wanservice=0") + kKey +
                           QStringLiteral("&enblService=1&serviceName=PPPoE&ntwkPrtcl=12&useTaggedService=0"
                                          "&pppUserName=abc&pppPassword=Pp1&enblNat_pppoe=1&pppAuthMethod=0"
                                          "&submit=+Apply%2FSave+")} +
           KmbForwarding() +
           QStringList{
               QStringLiteral("GET /voicesip_basic.html"),
               QStringLiteral("GET /voicesipapply.cmd?currentview=basic&ifName=ppp0.1&localeName0=RUS&domainName0="
                              "&dialPlan0=[1-9]xxx|xx%2B*|xx%2B%23|00x.T|011x.T|x%2BT&enblProxy0=on"
                              "&proxyAddr0=sip.example&proxyPort0=5060&enblOutbound0=on"
                              "&obProxyAddr0=sip.example&obProxyPort0=5060&enblReg0=on"
                              "&regAddr0=sip.example&regPort0=5060"
                              "&lineEnabled0_0=on&extension0_0=5551001&dispName0_0=5551001"
                              "&authName0_0=5551001&password0_0=Sp1&voicePtime0_0=20"
                              "&codecList0_0=G.711ALaw,G.729a,G.723.1,G.726_24,G.726_32,G.726_32"
                              "&lineEnabled0_1=on&extension0_1=5551002&dispName0_1=5551002"
                              "&authName0_1=5551002&password0_1=Sp2&voicePtime0_1=20"
                              "&codecList0_1=G.711ALaw,G.729a,G.723.1,G.726_24,G.726_32,G.726_32") +
                   kKey} +
           KmbWifi();
}

// Wi-Fi comes first here, whereas KmbRgUser and KmbRgAdmin end with it.
inline QStringList RevBStyle()
{
    return KmbWifi() + RevBPorts() + RevBPppoe() + KmbForwarding() + RevBPhones();
}

inline QStringList Kmb2()
{
    return QStringList{QStringLiteral("GET /pppsettings/set/?username=abc&password=Pp1")} + KmbForwarding();
}

// Same forwarding as Kmb2, but the PPPoE step is the three-request keyed form, giving 9 requests
// instead of 7.
inline QStringList Kmb2_28()
{
    return RevBPppoe() + KmbForwarding();
}

// The field names of the KMA-RG posts of the full choice set, in the order sent.
inline QList<QStringList> KmaRgPostFields()
{
    // Splits at every single space and keeps empty parts, so a doubled or trailing space would add
    // an empty name. Where a text runs over several literals, each piece but the last must end in
    // a space, or two names would fuse, such as "auth_pass" and "authpass_changed".
    auto names = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    const QStringList nat = names("submit name proto localip service int_port wan start_port end_port add_rule");
    const QStringList line = names("submit num enabled phone username authname auth_name authpass auth_pass "
                                   "authpass_changed auth_pass_changed minonhook minonhooktime minflash minpulse "
                                   "interdigit gainr gaint calltransfer callerid_mode action");
    // Entry i belongs to the i-th post of KmaRg: nat stands at indexes 2 to 4 and line at 6 and 7,
    // matching the repeated targets there.
    return {
        names("submit port1 port2 port3 port4 iptv action"),
        names("submit startup proto username password password_changed mtu lan_ip lan_mask action"),
        nat,
        nat,
        nat,
        names("submit sip_en registrar_ip proxy_ip domain proxy_en outbound dial_timeout registration expires "
              "authentication ringback rb_timeout hangup_timeout busy_timeout action"),
        line,
        line,
        names("submit enable_wifi ssid security_opt wpa_passphrase wpa_pairwise channel operating_mode proxy_port "
              "mcast_bitrate replicate retry_count ht40plus ht40minus short_gi_20 short_gi_40 wep_default_key "
              "wpa_secret_mode action"),
    };
}

} // namespace WriterRequests
