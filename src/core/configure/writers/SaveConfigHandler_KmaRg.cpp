#include "core/configure/writers/SaveConfigHandler_KmaRg.h"

#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/web/SocketError.h"
#include "core/configure/writers/UploadContext.h"

namespace {

const QString kSaveAction = QStringLiteral("Сохранить изменения");

QString PortRole(int role)
{
    switch (role) {
    case 1:
        return QStringLiteral("STB");
    case 2:
        return QStringLiteral("VoIP");
    default:
        return QStringLiteral("Internet");
    }
}

} // namespace

QString SaveConfigHandler_KmaRg::Script(const QString& name) const
{
    return Url(QStringLiteral("cgi-bin/webif/user/") + name);
}

void SaveConfigHandler_KmaRg::saveConfig()
{
    SetMultipart(true);
    if (Begin(StatusRow::Ports))
        savePortConfig();
    if (Begin(StatusRow::Internet))
        saveInternetConfig();
    if (Begin(StatusRow::FileSharing))
        saveSoftConfig();
    if (Begin(StatusRow::Phones))
        savePhoneConfig();
    if (!device().HasWifi) {
        RowText(StatusRow::WiFi, QStringLiteral("Загружено"));
        Mark(StatusRow::WiFi, true);
        SkipArea(StatusRow::WiFi, UploadSteps::NotPresentReason);
    } else if (Begin(StatusRow::WiFi)) {
        saveWiFiConfig();
    }
    applyConfig();
    SetMultipart(false);
}

void SaveConfigHandler_KmaRg::savePortConfig()
{
    const TDevice& d = device();
    FormFields f{{QStringLiteral("submit"), QStringLiteral("1")}};
    for (int port = 0; port < 4; ++port)
        f.append({QStringLiteral("port%1").arg(port + 1), PortRole(d.LanRole[port])});
    f.append({QStringLiteral("iptv"), QStringLiteral("1")});
    f.append({QStringLiteral("action"), kSaveAction});
    try {
        SendPost(StatusRow::Ports, Script(QStringLiteral("services-ports.sh")), f);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить информацию о портах"), e);
        return;
    }
    Mark(StatusRow::Ports, true);
    WriteLog(QStringLiteral("Порты загружены"));
}

void SaveConfigHandler_KmaRg::saveInternetConfig()
{
    const TDevice& d = device();
    const FormFields f{
        {QStringLiteral("submit"), QStringLiteral("1")},
        {QStringLiteral("startup"), QStringLiteral("auto")},
        {QStringLiteral("proto"), QStringLiteral("pppoe")},
        {QStringLiteral("username"), d.PppoeLogin},
        {QStringLiteral("password"), d.PppoePass},
        {QStringLiteral("password_changed"), QStringLiteral("true")},
        {QStringLiteral("mtu"), QString()},
        {QStringLiteral("lan_ip"), c_.session.DevAddr},
        {QStringLiteral("lan_mask"), c_.session.my_mask},
        {QStringLiteral("action"), kSaveAction},
    };
    try {
        SendPost(StatusRow::Internet, Script(QStringLiteral("services-inet.sh")), f);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить информацию о логине/пароле"), e);
        c_.rows.ShowRowIcon(StatusRow::Internet, false);
        return;
    }
    RowText(StatusRow::Internet, QStringLiteral("Загружено"));
    Mark(StatusRow::Internet, true);
    WriteLog(QStringLiteral("Логин/пароль загружен"));
}

void SaveConfigHandler_KmaRg::saveSoftConfig()
{
    const TDevice& d = device();
    struct Rule
    {
        QString name, proto, min, max, tag;
    };
    const Rule rules[] = {
        {QStringLiteral("uTorrent"), QStringLiteral("any"), d.TorrentPortMin, d.TorrentPortMax,
         QStringLiteral("uTorrent")},
        {QStringLiteral("DC++ TCP"), QStringLiteral("tcp"), d.DcTcpPortMin, d.DcTcpPortMax, QStringLiteral("DC++ TCP")},
        {QStringLiteral("DC++ UDP"), QStringLiteral("udp"), d.DcUdpPortMin, d.DcUdpPortMax, QStringLiteral("DC++ UDP")},
    };
    if (rules[0].min.isEmpty() && rules[1].min.isEmpty() && rules[2].min.isEmpty())
        SkipArea(StatusRow::FileSharing, UploadSteps::NoRuleReason);
    for (int i = 0; i < 3; ++i) {
        const Rule& r = rules[i];
        if (r.min.isEmpty())
            continue;
        const FormFields f{
            {QStringLiteral("submit"), QStringLiteral("1")},
            {QStringLiteral("name"), r.name},
            {QStringLiteral("proto"), r.proto},
            {QStringLiteral("localip"), c_.session.my_ip_addr},
            {QStringLiteral("service"), QStringLiteral("specify")},
            {QStringLiteral("int_port"), r.min},
            {QStringLiteral("wan"), QStringLiteral("any")},
            {QStringLiteral("start_port"), r.min},
            {QStringLiteral("end_port"), r.max},
            {QStringLiteral("add_rule"), QStringLiteral("add_rule")},
        };
        // Only the last rule speaks for the row.
        const bool marksRow = i == 2;
        try {
            SendPost(StatusRow::FileSharing, Script(QStringLiteral("network-nat.sh")), f);
        } catch (const SocketError& e) {
            StepFailed(QStringLiteral("Не удалось загрузить настройки ") + r.tag, e);
            if (marksRow)
                Mark(StatusRow::FileSharing, false);
            continue;
        }
        WriteLog(QStringLiteral("Настройки ") + r.tag + QStringLiteral(" загружены"));
        if (marksRow)
            Mark(StatusRow::FileSharing, true);
    }
}

bool SaveConfigHandler_KmaRg::PostPhoneLine(const QString& url, const FormFields& fields, int line, bool box)
{
    try {
        SendPost(StatusRow::Phones, url, fields);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить настройки Телефона№%1").arg(line), e, box);
        Mark(StatusRow::Phones, false);
        return false;
    }
    WriteLog(QStringLiteral("Настройки Телефона№%1 загружены").arg(line));
    return true;
}

void SaveConfigHandler_KmaRg::savePhoneConfig()
{
    const TDevice& d = device();
    if (!d.HasPhone) {
        Mark(StatusRow::Phones, true);
        SkipArea(StatusRow::Phones, UploadSteps::NotPresentReason);
        return;
    }
    const bool used[2] = {d.PhoneRole[0] == 1, d.PhoneRole[1] == 1};
    const bool any = used[0] || used[1];
    RowText(StatusRow::Phones, QStringLiteral("Загрузка Domain"));
    const QString sipUrl = Script(QStringLiteral("pbx-sip.sh"));
    WriteLog(sipUrl);
    const QString domain = any ? d.SipDomain : QStringLiteral("NULL");
    const FormFields sip{
        {QStringLiteral("submit"), QStringLiteral("1")},
        {QStringLiteral("sip_en"), any ? QStringLiteral("1") : QString()},
        {QStringLiteral("registrar_ip"), domain},
        {QStringLiteral("proxy_ip"), domain},
        {QStringLiteral("domain"), domain},
        {QStringLiteral("proxy_en"), QStringLiteral("1")},
        {QStringLiteral("outbound"), QStringLiteral("1")},
        {QStringLiteral("dial_timeout"), QStringLiteral("4")},
        {QStringLiteral("registration"), QStringLiteral("1")},
        {QStringLiteral("expires"), QStringLiteral("600")},
        {QStringLiteral("authentication"), QStringLiteral("1")},
        {QStringLiteral("ringback"), QStringLiteral("1")},
        {QStringLiteral("rb_timeout"), QStringLiteral("60")},
        {QStringLiteral("hangup_timeout"), QStringLiteral("30")},
        {QStringLiteral("busy_timeout"), QStringLiteral("30")},
        {QStringLiteral("action"), QStringLiteral("1")},
    };
    try {
        SendPost(StatusRow::Phones, sipUrl, sip);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить настройки Domain"), e);
        Mark(StatusRow::Phones, false);
        return;
    }
    RowText(StatusRow::Phones, QStringLiteral("Domain загружен"));
    WriteLog(QStringLiteral("Настройки Domain загружены"));

    if (NewerPhoneForm(d.FwMajor, d.FwMinor)) {
        for (int n = 0; n < 2; ++n) {
            RowText(StatusRow::Phones, QStringLiteral("Загрузка Телефона№%1").arg(n + 1));
            QString url = Script(QStringLiteral("pbx-fxs.sh"));
            if (d.FwMajor == 5)
                url += QStringLiteral("?num=") + QString::number(n);
            WriteLog(url);
            const QString& number = d.PhoneNumber[n];
            const QString& pass = d.PhonePass[n];
            FormFields f{{QStringLiteral("submit"), QStringLiteral("1")}, {QStringLiteral("num"), QString::number(n)}};
            if (used[n])
                f.append({QStringLiteral("enabled"), QStringLiteral("1")});
            f += FormFields{
                {QStringLiteral("phone"), number},
                {QStringLiteral("username"), number},
                {QStringLiteral("authname"), number},
                {QStringLiteral("auth_name"), number},
                {QStringLiteral("authpass"), pass},
                {QStringLiteral("auth_pass"), pass},
                {QStringLiteral("authpass_changed"), QStringLiteral("true")},
                {QStringLiteral("auth_pass_changed"), QStringLiteral("true")},
                {QStringLiteral("minonhook"), QStringLiteral("500")},
                {QStringLiteral("minonhooktime"), QStringLiteral("500")},
                {QStringLiteral("minflash"), QStringLiteral("200")},
                {QStringLiteral("minpulse"), QStringLiteral("100")},
                {QStringLiteral("interdigit"), QStringLiteral("200")},
                {QStringLiteral("gainr"), QStringLiteral("-70")},
                {QStringLiteral("gaint"), QStringLiteral("0")},
                {QStringLiteral("calltransfer"), QStringLiteral("0")},
                {QStringLiteral("callerid_mode"), QStringLiteral("off")},
                {QStringLiteral("action"), QStringLiteral("1")},
            };
            if (!PostPhoneLine(url, f, n + 1, true))
                return;
            RowText(StatusRow::Phones, QStringLiteral("Телефон№%1 загружен").arg(n + 1));
        }
    } else {
        for (int n = 0; n < 2; ++n) {
            const QString k = QString::number(n + 1);
            RowText(StatusRow::Phones, QStringLiteral("Загрузка Телефона №") + k);
            const QString url = Script(n == 0 ? QStringLiteral("pbx-fxs.sh") : QStringLiteral("pbx-fxss.sh"));
            FormFields f{{QStringLiteral("submit"), QStringLiteral("1")}};
            if (used[n]) {
                f += FormFields{
                    {QStringLiteral("enabled"), QStringLiteral("1")},
                    {QStringLiteral("phone") + k, d.PhoneNumber[n]},
                    {QStringLiteral("username") + k, d.PhoneNumber[n]},
                    {QStringLiteral("authname") + k, d.PhoneNumber[n]},
                    {QStringLiteral("authpass") + k, d.PhonePass[n]},
                    {QStringLiteral("pass_changed"), QStringLiteral("true")},
                    {QStringLiteral("minonhook") + k, QStringLiteral("500")},
                    {QStringLiteral("minflash"), QStringLiteral("200")},
                    {QStringLiteral("minpulse"), QStringLiteral("100")},
                    {QStringLiteral("interdigit"), QStringLiteral("200")},
                    {QStringLiteral("gainr") + k, QStringLiteral("-70")},
                    {QStringLiteral("gaint") + k, QStringLiteral("0")},
                    {QStringLiteral("calltransfer") + k, QStringLiteral("0")},
                };
            } else {
                if (n == 1)
                    f.append({QStringLiteral("enabled"), QStringLiteral("0")});
                f.append({QStringLiteral("phone") + k, d.PhoneNumber[n]});
            }
            f.append({QStringLiteral("action"), kSaveAction});
            if (!PostPhoneLine(url, f, n + 1, false))
                return;
            if (n == 0)
                RowText(StatusRow::Phones, QStringLiteral("Телефон№1 загружен"));
        }
    }
    Mark(StatusRow::Phones, true);
}

void SaveConfigHandler_KmaRg::saveWiFiConfig()
{
    const TDevice& d = device();
    const QString key = d.WifiOn ? d.WifiKey : QStringLiteral("ZXCVZXCV");
    FormFields f{{QStringLiteral("submit"), QStringLiteral("1")}};
    if (d.WifiOn)
        f.append({QStringLiteral("enable_wifi"), QStringLiteral("1")});
    f.append({QStringLiteral("ssid"), d.WifiOn ? d.Ssid : QStringLiteral("NULL")});
    switch (d.WifiSecMode) {
    case 0:
        f.append({QStringLiteral("security_opt"), QStringLiteral("0")});
        break;
    case 1:
        f.append({QStringLiteral("security_opt"), QStringLiteral("wep")});
        f.append({QStringLiteral("wep_key0"), key});
        break;
    default:
        f.append({QStringLiteral("security_opt"), QString::number(d.WifiSecMode - 1)});
        f.append({QStringLiteral("wpa_passphrase"), key});
        f.append({QStringLiteral("wpa_pairwise"), QStringLiteral("TKIP CCMP")});
        break;
    }
    f += FormFields{
        {QStringLiteral("channel"), QStringLiteral("5")},
        {QStringLiteral("operating_mode"), QStringLiteral("n")},
        {QStringLiteral("proxy_port"), QStringLiteral("1234")},
        {QStringLiteral("mcast_bitrate"), QStringLiteral("54000")},
        {QStringLiteral("replicate"), QStringLiteral("1")},
        {QStringLiteral("retry_count"), QStringLiteral("50")},
        {QStringLiteral("ht40plus"), QStringLiteral("1")},
        {QStringLiteral("ht40minus"), QStringLiteral("1")},
        {QStringLiteral("short_gi_20"), QStringLiteral("1")},
        {QStringLiteral("short_gi_40"), QStringLiteral("1")},
        {QStringLiteral("wep_default_key"), QStringLiteral("0")},
        {QStringLiteral("wpa_secret_mode"), QStringLiteral("phrase")},
        {QStringLiteral("action"), QStringLiteral("1")},
    };
    try {
        SendPost(StatusRow::WiFi, Script(QStringLiteral("network-wifi.sh")), f);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить настройки WiFi"), e);
        Mark(StatusRow::WiFi, false);
        return;
    }
    Mark(StatusRow::WiFi, true);
    WriteLog(QStringLiteral("Настройки WiFi загружены"));
}

void SaveConfigHandler_KmaRg::applyConfig()
{
    RowText(StatusRow::Apply, QStringLiteral("Применение настроек"));
    try {
        SendGet(StatusRow::Apply, Script(QStringLiteral("config.sh?mode=save")));
        RowText(StatusRow::Apply, QStringLiteral("Применены"));
        Mark(StatusRow::Apply, true);
        // The terminal saved what it took; nothing taken leaves nothing to keep the adapter for.
        if (c_.steps.AreaOutcome(StatusRow::Apply) == UploadStep::Outcome::Done)
            ConfigTaken();
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось применить настройки"), e);
        Mark(StatusRow::Apply, false);
    }
    try {
        SendGet(StatusRow::Reboot, Script(QStringLiteral("reboot.sh?reboot=1")));
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось перезагрузить устройство"), e);
        Mark(StatusRow::Reboot, false);
        return;
    }
    c_.rows.StartRebootWait();
}
