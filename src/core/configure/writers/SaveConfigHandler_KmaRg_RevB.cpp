#include "core/configure/writers/SaveConfigHandler_KmaRg_RevB.h"

#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/web/SocketError.h"
#include "core/configure/writers/QueryText.h"
#include "core/configure/writers/UploadContext.h"

namespace {

// Keeps a page the terminal returned as a dump (only when logging is on).
void DumpPage(const QString& page, const QString& fileName)
{
    ScratchRoundTrip(page, fileName);
}

} // namespace

QString SaveConfigHandler_KmaRg_RevB::PortGroup(int role)
{
    switch (role) {
    case 1:
        return QStringLiteral("1");
    case 2:
        return QStringLiteral("3");
    default:
        return QStringLiteral("0");
    }
}

QString SaveConfigHandler_KmaRg_RevB::LanGroups(const std::array<int32_t, 4>& roles, bool wifiOn)
{
    QString list;
    for (int port = 0; port < 4; ++port)
        list += QStringLiteral("eth%1.0/").arg(port) + PortGroup(roles[port]) + QLatin1Char('|');
    list += wifiOn ? QStringLiteral("wl0/0|wl0.1/-1|wl0.2/-1|wl0.3/-1")
                   : QStringLiteral("wl0/-1|wl0.1/-1|wl0.2/-1|wl0.3/-1");
    return list;
}

QString SaveConfigHandler_KmaRg_RevB::ParameterSuffix(const QStringList& lines)
{
    const QString marker = QStringLiteral("'pppUsername_");
    QString suffix = QStringLiteral("0");
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(marker);
        if (at < 0)
            continue;
        const QString after = line.mid(at + marker.size(), 15);
        WriteLog(after);
        const qsizetype quote = after.indexOf(QLatin1Char('\''));
        if (quote >= 0)
            suffix = after.left(quote);
        WriteLog(suffix);
        break;
    }
    return suffix;
}

void SaveConfigHandler_KmaRg_RevB::saveConfig()
{
    Hide(StatusRow::Apply);
    Hide(StatusRow::Reboot);
    c_.rows.HideRebootProgress();
    SetMultipart(true);
    if (!device().HasWifi) {
        RowText(StatusRow::WiFi, QStringLiteral("Загружено"));
        Mark(StatusRow::WiFi, true);
        SkipArea(StatusRow::WiFi, UploadSteps::NotPresentReason);
    } else if (Begin(StatusRow::WiFi)) {
        saveWiFiConfig();
    }
    if (Begin(StatusRow::Ports)) {
        savePortConfig();
        Pause(500);
    }
    if (Begin(StatusRow::Internet)) {
        saveInternetConfig();
        Pause(500);
    }
    if (Begin(StatusRow::FileSharing)) {
        saveSoftConfig();
        Pause(500);
    }
    if (Begin(StatusRow::Phones)) {
        savePhoneConfig();
        Pause(500);
    }
    FinishSequence();
}

void SaveConfigHandler_KmaRg_RevB::savePortConfig()
{
    const TDevice& d = device();
    const QString key = Key(QStringLiteral("pmap.html"));
    const QString url = Url(QStringLiteral("pmap.cgi?")) + QStringLiteral("lanGroupCfgList=") +
                        LanGroups(d.LanRole, d.WifiOn) + QStringLiteral("&sessionKey=") + key;
    WriteLog(QueryText::ForLog(url));
    QString page;
    try {
        page = SendGet(StatusRow::Ports, url);
        Mark(StatusRow::Ports, true);
        WriteLog(QStringLiteral("Порты загружены"));
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить информацию о портах"), e);
    }
    DumpPage(page, QStringLiteral("SaveKmaRevBPortConfig.txt"));
}

void SaveConfigHandler_KmaRg_RevB::saveInternetConfig()
{
    const TDevice& d = device();
    // Not guarded: a terminal that cannot give this page ends the whole sequence.
    const QString paramPage = Read(Url(QStringLiteral("pppoeusr.cmd")));
    const QString suffix = ParameterSuffix(ScratchRoundTrip(paramPage, QStringLiteral("paramKey.txt")));
    if (suffix == QLatin1String("0")) {
        StepFailedUnsent(StatusRow::Internet, QStringLiteral("GET /pppoeusr.cmd"),
                         QStringLiteral("Не найдены имена параметров для настройки PPPoE"));
        c_.dialogs.ErrorBox(QStringLiteral("Ошибка чтения параметров"),
                            QStringLiteral("Не найдены имена параметров для настройки PPPoE"));
        return;
    }
    const QString key = Key(QStringLiteral("pmap.html"));
    QString url = Url(QStringLiteral("pppoeusr.cmd?"));
    WriteLog(url);
    url += QStringLiteral("action=savapply") + QStringLiteral("&pppEnable_") + suffix + QStringLiteral("=1") +
           QStringLiteral("&pppUsername_") + suffix + QLatin1Char('=') + QueryText::Value(d.PppoeLogin) +
           QStringLiteral("&pppPassword_") + suffix + QLatin1Char('=') + QueryText::Value(d.PppoePass) +
           QStringLiteral("&sessionKey=") + key;
    WriteLog(QueryText::ForLog(url));
    QString page;
    try {
        page = SendGet(StatusRow::Internet, url);
        WriteLog(QStringLiteral("Настрinойки PPPoE загружены"));
        RowText(StatusRow::Internet, QStringLiteral("Загружено"));
        Mark(StatusRow::Internet, true);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить настройки PPPoE"), e);
        RowText(StatusRow::Internet, QStringLiteral("Настройки PPPoE НЕ загружены"));
        Mark(StatusRow::Internet, false);
    }
    DumpPage(page, QStringLiteral("SaveKmaRevBInetLogin.txt"));
}

void SaveConfigHandler_KmaRg_RevB::savePhoneConfig()
{
    const TDevice& d = device();
    const QString key = Key(QStringLiteral("pmap.html"));
    QString url = Url(QStringLiteral("sipsettings/set/?"));
    WriteLog(url);
    url += QStringLiteral("proxy=") + QueryText::Value(d.SipDomain);
    for (int n = 0; n < 2; ++n) {
        const QString i = QString::number(n);
        if (d.PhoneRole[n] == 1) {
            const QString number = QueryText::Value(d.PhoneNumber[n]);
            url += QStringLiteral("&enabled%1=1&number%1=").arg(i) + number + QStringLiteral("&auth%1=").arg(i) +
                   number + QStringLiteral("&password%1=").arg(i) + QueryText::Value(d.PhonePass[n]);
        } else {
            url += QStringLiteral("&enabled%1=&number%1=&auth%1=&password%1=").arg(i);
        }
        url += QStringLiteral("&password%1_changed=1").arg(i);
    }
    url += QStringLiteral("&sessionKey=") + key;
    WriteLog(QueryText::ForLog(url));
    QString page;
    try {
        page = SendGet(StatusRow::Phones, url);
        WriteLog(QStringLiteral("Настройки телефонов загружены"));
        Mark(StatusRow::Phones, true);
    } catch (const SocketError& e) {
        StepFailed(QStringLiteral("Не удалось загрузить настройки телефонов"), e);
        Mark(StatusRow::Phones, false);
    }
    DumpPage(page, QStringLiteral("SaveKmaRevBPhoneConfig.txt"));
}
