#include "core/configure/writers/SaveConfigHandler_KmbRg.h"

#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/web/SocketError.h"
#include "core/configure/writers/QueryText.h"
#include "core/configure/writers/UploadContext.h"

void SaveConfigHandler_KmbRg::saveConfig()
{
    const bool admin = c_.session.UseAdminAccount;
    SetMultipart(true);
    Hide(StatusRow::Ports);
    Hide(StatusRow::Apply);
    Hide(StatusRow::Reboot);
    c_.rows.HideRebootProgress();
    if (Begin(StatusRow::Internet)) {
        if (admin)
            saveWanServiceConfig();
        else
            saveInternetConfig();
        Pause(500);
    }
    if (Begin(StatusRow::FileSharing)) {
        saveSoftConfig();
        Pause(500);
    }
    if (Begin(StatusRow::Phones)) {
        if (admin)
            saveVoiceSipConfig();
        else
            savePhoneConfig();
        Pause(500);
    }
    if (!device().HasWifi) {
        RowText(StatusRow::WiFi, QStringLiteral("Wi-Fi не используется"));
        Mark(StatusRow::WiFi, true);
        SkipArea(StatusRow::WiFi, UploadSteps::NotPresentReason);
        Pause(500);
    } else if (Begin(StatusRow::WiFi)) {
        saveWiFiConfig();
        Pause(500);
    }
    FinishSequence();
}

void SaveConfigHandler_KmbRg::savePortConfig()
{
    WriteLog(QStringLiteral("SaveConfigHandler_KmbRg.savePortConfig: Nothing to do"));
}

void SaveConfigHandler_KmbRg::InternetRequest(const QString& url)
{
    WriteLog(QueryText::ForLog(url));
    try {
        SendGet(StatusRow::Internet, url);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить информацию о логине/пароле"), e);
        c_.rows.ShowRowIcon(StatusRow::Internet, false);
        return;
    }
    WriteLog(QStringLiteral("Настрinойки PPPoE загружены"));
    RowText(StatusRow::Internet, QStringLiteral("Загружено"));
    Mark(StatusRow::Internet, true);
}

void SaveConfigHandler_KmbRg::saveInternetConfig()
{
    const TDevice& d = device();
    if (!d.UseInternet) {
        Mark(StatusRow::Internet, true);
        SkipArea(StatusRow::Internet, UploadSteps::NotAllowedReason);
        return;
    }
    InternetRequest(Url(QStringLiteral("pppsettings/set/?")) + QStringLiteral("username=") +
                    QueryText::Value(d.PppoeLogin) + QStringLiteral("&password=") + QueryText::Value(d.PppoePass));
}

void SaveConfigHandler_KmbRg::saveWanServiceConfig()
{
    const TDevice& d = device();
    if (!d.UseInternet) {
        Mark(StatusRow::Internet, true);
        SkipArea(StatusRow::Internet, UploadSteps::NotAllowedReason);
        return;
    }
    const QString page = Url(QStringLiteral("wansrvc_ex.cmd?wanservice=0"));
    const QString key = Key(QStringLiteral("wansrvc_ex.cmd?wanservice=0"));
    WriteLog(page);
    InternetRequest(page + QStringLiteral("&sessionKey=") + key + QStringLiteral("&enblService=1") +
                    QStringLiteral("&serviceName=PPPoE") + QStringLiteral("&ntwkPrtcl=12") +
                    QStringLiteral("&useTaggedService=0") + QStringLiteral("&pppUserName=") +
                    QueryText::Value(d.PppoeLogin) + QStringLiteral("&pppPassword=") + QueryText::Value(d.PppoePass) +
                    QStringLiteral("&enblNat_pppoe=1") + QStringLiteral("&pppAuthMethod=0") +
                    QStringLiteral("&submit=+Apply%2FSave+"));
}

void SaveConfigHandler_KmbRg::saveSoftConfig()
{
    const TDevice& d = device();
    if (!d.UseP2p) {
        Mark(StatusRow::FileSharing, true);
        SkipArea(StatusRow::FileSharing, UploadSteps::NotAllowedReason);
        return;
    }
    struct Rule
    {
        QString min, max, namePiece, protoPiece, tag;
    };
    const Rule rules[] = {
        {d.TorrentPortMin, d.TorrentPortMax, QStringLiteral("&srvName=uTorrent"), QStringLiteral("&proto=0,"),
         QStringLiteral("uTorrent")},
        {d.DcTcpPortMin, d.DcTcpPortMax, QStringLiteral("&srvName=DC%2B%2B%20TCP"), QStringLiteral("&proto=1,"),
         QStringLiteral("DC++ TCP")},
        {d.DcUdpPortMin, d.DcUdpPortMax, QStringLiteral("&srvName=DC%2B%2B%20UDP"), QStringLiteral("&proto=2,"),
         QStringLiteral("DC++ UDP")},
    };
    int failures = 0;
    int sent = 0;
    for (const Rule& r : rules) {
        if (r.min.isEmpty())
            continue;
        const QString key = Key(QStringLiteral("scvrtsrv.cmd?action=view"));
        const QString min = QueryText::Value(r.min);
        const QString max = QueryText::Value(r.max);
        const QString url = Url(QStringLiteral("scvrtsrv.cmd?action=add")) + r.namePiece +
                            QStringLiteral("&dstWanIf=ppp0.1") + QStringLiteral("&srvAddr=") + c_.session.my_ip_addr +
                            r.protoPiece + QStringLiteral("&eStart=") + min + QStringLiteral(",&eEnd=") + max +
                            QStringLiteral(",&iStart=") + min + QStringLiteral(",&iEnd=") + max +
                            QStringLiteral(",&sessionKey=") + key;
        ++sent;
        try {
            SendGet(StatusRow::FileSharing, url);
        } catch (const SocketError& e) {
            StepFailed(QStringLiteral("Не удалось загрузить настройки ") + r.tag, e, false);
            RowText(StatusRow::FileSharing, r.tag + QStringLiteral(" НЕ загружены"));
            ++failures;
            PlainBox(QStringLiteral("Не удалось загрузить настройки ") + r.tag);
            continue;
        }
        WriteLog(QStringLiteral("Настройки ") + r.tag + QStringLiteral(" загружены"));
        RowText(StatusRow::FileSharing, r.tag + QStringLiteral(" загружены"));
    }
    if (sent == 0)
        SkipArea(StatusRow::FileSharing, UploadSteps::NoRuleReason);
    Mark(StatusRow::FileSharing, failures == 0);
}

void SaveConfigHandler_KmbRg::PhoneRequest(const QString& url)
{
    WriteLog(QueryText::ForLog(url));
    try {
        SendGet(StatusRow::Phones, url);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить настройки телефонов"), e);
        Mark(StatusRow::Phones, false);
        return;
    }
    WriteLog(QStringLiteral("Настройки телефонов загружены"));
    Mark(StatusRow::Phones, true);
}

void SaveConfigHandler_KmbRg::savePhoneConfig()
{
    const TDevice& d = device();
    if (!d.HasPhone) {
        Mark(StatusRow::Phones, true);
        SkipArea(StatusRow::Phones, UploadSteps::NotPresentReason);
        return;
    }
    QString url = Url(QStringLiteral("sipsettings/set/?"));
    WriteLog(url);
    url += QStringLiteral("proxy=") + QueryText::Value(d.SipDomain);
    for (int n = 0; n < 2; ++n) {
        const QString i = QString::number(n);
        if (d.PhoneRole[n] == 1)
            url += QStringLiteral("&enabled%1=1&number%1=").arg(i) + QueryText::Value(d.PhoneNumber[n]) +
                   QStringLiteral("&password%1=").arg(i) + QueryText::Value(d.PhonePass[n]);
        else
            url += QStringLiteral("&enabled%1=&number%1=&password%1=").arg(i);
    }
    PhoneRequest(url);
}

void SaveConfigHandler_KmbRg::saveVoiceSipConfig()
{
    const TDevice& d = device();
    if (!d.HasPhone) {
        Mark(StatusRow::Phones, true);
        SkipArea(StatusRow::Phones, UploadSteps::NotPresentReason);
        return;
    }
    const QString key = Key(QStringLiteral("voicesip_basic.html"));
    QString url = Url(QStringLiteral("voicesipapply.cmd?"));
    WriteLog(url);
    const QString domain = QueryText::Value(d.SipDomain);
    url += QStringLiteral("currentview=basic") + QStringLiteral("&ifName=ppp0.1") + QStringLiteral("&localeName0=RUS") +
           QStringLiteral("&domainName0=") + QStringLiteral("&dialPlan0=[1-9]xxx|xx%2B*|xx%2B%23|00x.T|011x.T|x%2BT") +
           QStringLiteral("&enblProxy0=on") + QStringLiteral("&proxyAddr0=") + domain +
           QStringLiteral("&proxyPort0=5060") + QStringLiteral("&enblOutbound0=on") + QStringLiteral("&obProxyAddr0=") +
           domain + QStringLiteral("&obProxyPort0=5060") + QStringLiteral("&enblReg0=on") +
           QStringLiteral("&regAddr0=") + domain + QStringLiteral("&regPort0=5060");
    for (int n = 0; n < 2; ++n) {
        const QString i = QStringLiteral("0_") + QString::number(n);
        const bool used = d.PhoneRole[n] == 1;
        const QString number = used ? QueryText::Value(d.PhoneNumber[n]) : QString();
        url += QStringLiteral("&lineEnabled") + i + QLatin1Char('=') +
               (used ? QStringLiteral("on") : QStringLiteral("off"));
        url += QStringLiteral("&extension") + i + QLatin1Char('=') + number;
        url += QStringLiteral("&dispName") + i + QLatin1Char('=') + number;
        url += QStringLiteral("&authName") + i + QLatin1Char('=') + number;
        url +=
            QStringLiteral("&password") + i + QLatin1Char('=') + (used ? QueryText::Value(d.PhonePass[n]) : QString());
        url += QStringLiteral("&voicePtime") + i + QStringLiteral("=20");
        url +=
            QStringLiteral("&codecList") + i + QStringLiteral("=G.711ALaw,G.729a,G.723.1,G.726_24,G.726_32,G.726_32");
    }
    url += QStringLiteral("&sessionKey=") + key;
    PhoneRequest(url);
}

void SaveConfigHandler_KmbRg::saveWiFiConfig()
{
    const TDevice& d = device();
    QString key = Key(QStringLiteral("wlcfg.html"));
    const QString basic =
        Url(QStringLiteral("wlcfg.wl?wlEnbl=%1&wlSsid=%2&wlCountry=RU&wlMaxAssoc=16&wlHide=0"
                           "&wlAPIsolation=0&wlDisableWme=0&wlEnableWmf=1&sessionKey=%3")
                .arg(d.WifiOn ? QStringLiteral("1") : QStringLiteral("0"), QueryText::Value(d.Ssid), key));
    WriteLog(QueryText::ForLog(basic));
    try {
        SendGet(StatusRow::WiFi, basic);
        WriteLog(QStringLiteral("Настройки WiFi-basic загружены"));
        RowText(StatusRow::WiFi, QStringLiteral("Настройки WiFi-basic загружены"));
        Mark(StatusRow::WiFi, true);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить настройки WiFi-basic"), e);
        RowText(StatusRow::WiFi, QStringLiteral("Настройки WiFi-basic НЕ загружены"));
        Mark(StatusRow::WiFi, false);
    }

    key = Key(QStringLiteral("wlsecurity.html"));
    QString url = Url(QStringLiteral("wlsecurity.wl?"));
    WriteLog(url);
    if (d.WifiOn) {
        const QString k = QueryText::Value(d.WifiKey);
        url += QStringLiteral("wlSsidIdx=0");
        switch (d.WifiSecMode) {
        case 0:
            url += QStringLiteral("&wlAuthMode=open&wlWep=disabled");
            break;
        case 1:
            url += QStringLiteral("&wlAuthMode=open&wlWep=enabled&wlKeyIndex=1&wlKeys=") + k +
                   QStringLiteral("&wlKeyBit=0&wlKeyIndex=1&wlKeys=mnbvcxzlkjhgf");
            break;
        default: {
            const QString mode = d.WifiSecMode == 2   ? QStringLiteral("psk")
                                 : d.WifiSecMode == 3 ? QStringLiteral("psk2")
                                                      : QStringLiteral("psk%20psk2");
            url += QStringLiteral("&wlAuthMode=") + mode + QStringLiteral("&wlWpaPsk=") + k +
                   QStringLiteral("&wlWpaGtkRekey=0&wlWpa=tkip+aes");
            break;
        }
        }
    }
    url += QStringLiteral("&sessionKey=") + key;
    WriteLog(QueryText::ForLog(url));
    try {
        SendGet(StatusRow::WiFi, url);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить настройки WiFi-security"), e);
        RowText(StatusRow::WiFi, QStringLiteral("Настройки WiFi-security НЕ загружены"));
        Mark(StatusRow::WiFi, false);
        return;
    }
    WriteLog(QStringLiteral("Настройки WiFi-security загружены"));
    RowText(StatusRow::WiFi, QStringLiteral("Настройки WiFi-security загружены"));
    Mark(StatusRow::WiFi, true);
}
