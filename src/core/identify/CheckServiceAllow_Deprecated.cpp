#include "core/identify/CheckServiceAllow_Deprecated.h"

#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/identify/DeviceParsers.h"
#include "core/identify/IdentificationState.h"
#include "core/identify/IdentificationView.h"
#include "core/identify/TerminalContext.h"
#include "core/web/TerminalFetch.h"
#include "core/web/TerminalUrl.h"
#include "core/web/TextCut.h"
#include "core/web/WebClient.h"

using TextCut::LineAt;

void CheckServiceAllow_Deprecated::Check()
{
    TDevice& device = c_.session.EnsureDevice();
    IdentificationState& ident = c_.ident;
    const QString& type = c_.session.DevType;

    if (type == DevTypes::KmbRg) {
        const int r = TryToGetKmb22Device();
        if (r == 1) {
            ident.NameFound = true;
            device.HasPhone = false;
        } else if (r == 2 && KmbCheckVoipPage() == 1) {
            ident.NameFound = false;
            device.HasPhone = true;
        } else if (r == 3) {
            const bool voice = KmbCheckVoipPage() == 1;
            ident.NameFound = voice;
            device.HasPhone = voice;
        } else {
            ident.NameFound = false;
            device.HasPhone = false;
        }
    }
    if (!ident.NameFound && type == DevTypes::Kmb2) {
        device.HasWifi = false;
        c_.view.ShowDevice(DevTypes::Kmb2);
        device.Name = DevTypes::Kmb2;
        device.HasPhone = false;
        ident.NameFound = true;
    }
    if (type == DevTypes::KmaRgRevB) {
        const int r = TryToGetKmb22Device();
        if (r == 1) {
            ident.NameFound = true;
            device.HasPhone = false;
        } else if (r == 2) {
            ident.NameFound = false;
            device.HasPhone = true;
        } else if (r == 3) {
            ident.NameFound = true;
            device.HasPhone = true;
        }
    }
    device.UseP2p = true;
    if ((type == DevTypes::KmbRg || type == DevTypes::Kmb2) && c_.session.UseUserAccount) {
        device.UseInternet = KmbCheckWANservicePage() == 1;
        device.UseP2p = KmbCheckPppNatEnabled() == 1;
    }
}

FetchResult CheckServiceAllow_Deprecated::Fetch(const QString& url, const FetchPolicy& policy)
{
    FetchResult fetched = TerminalFetch(c_.web, c_.failures).Get(url, policy);
    // A page that could not be reached at all leaves the probe's answer a guess. A refused page is an
    // answer here (the account may not open it), except where a caller says otherwise.
    if (fetched.outcome == FetchResult::Outcome::SocketFailed)
        NoteFailure(url, fetched);
    return fetched;
}

void CheckServiceAllow_Deprecated::ApplyModel(bool wifi, const QString& line)
{
    TDevice& device = c_.session.EnsureDevice();
    const QString& type = c_.session.DevType;
    DeviceParsers::ApplyModelSettings(device, wifi, line, type);
    device.Name = wifi ? type + QStringLiteral(" WiFi") : type;
    c_.view.ShowDevice(device.Name);
}

int CheckServiceAllow_Deprecated::TryToGetKmb22Device()
{
    const QString url = DevUrl(c_.session, QStringLiteral("menu.html"));
    WriteLog(QStringLiteral("Попытка запроса для версии 2.2 : ") + url);
    const FetchResult fetched = Fetch(url, {FailureReport::Full, FailureReport::LogOnly, QString()});
    if (fetched.outcome == FetchResult::Outcome::SocketFailed)
        return -1;
    if (fetched.outcome == FetchResult::Outcome::HttpFailed)
        return TryToGetKmb22b2858Device();
    const QStringList lines = WebClient::SplitIntoLines(fetched.page, QStringLiteral("TryToGetKmb22Device.txt"));
    if (lines.size() <= 2)
        return TryToGetKmb22b2858Device();

    TDevice& device = c_.session.EnsureDevice();
    int r = 0;
    bool modelSeen = false;
    bool phoneSeen = false;
    for (qsizetype i = 0; i < lines.size() && r != 3; ++i) {
        const QString& line = lines.at(i);
        if (line.contains(QStringLiteral("404 Not Found")))
            return TryToGetKmb22b2858Device();
        if (!modelSeen && line.contains(QStringLiteral("MER"))) {
            modelSeen = true;
            ApplyModel(LineAt(lines, i + 4).contains(QLatin1Char('1')), line);
            r += 1;
        }
        if (!phoneSeen && line.contains(QStringLiteral("SIP"))) {
            phoneSeen = true;
            device.HasPhone = true;
            r += 2;
        }
    }
    return r;
}

int CheckServiceAllow_Deprecated::TryToGetKmb22b2858Device()
{
    const QString url = DevUrl(c_.session, QStringLiteral("main.html"));
    WriteLog(QStringLiteral("Попытка запроса для версии 2.2.2858 : ") + url);
    const FetchResult fetched = Fetch(url, {});
    if (fetched.outcome == FetchResult::Outcome::HttpFailed)
        NoteFailure(url, fetched);
    if (!fetched.Ok())
        return -1;
    const QStringList lines = WebClient::SplitIntoLines(fetched.page, QStringLiteral("TryToGetKmb22b2858Device.txt"));
    TDevice& device = c_.session.EnsureDevice();
    int n = 0;
    bool wifiSeen = false;
    bool decided = false;
    bool sipSeen = false;
    bool accountSeen = false;
    auto telephony = [&] {
        device.HasPhone = true;
        n += 2;
        decided = true;
    };
    for (const QString& line : lines) {
        if (!wifiSeen && line.contains(QStringLiteral("numWl"))) {
            wifiSeen = true;
            ApplyModel(line.contains(QLatin1Char('1')), line);
            n += 1;
        }
        if (decided)
            continue;
        if (line.contains(QStringLiteral("voip_enabled")) && line.contains(QLatin1Char('1'))) {
            telephony();
            continue;
        }
        if (line.contains(QStringLiteral("voiceProtocol")) && line.contains(QStringLiteral("SIP"))) {
            if (accountSeen) {
                telephony();
                continue;
            }
            sipSeen = true;
        }
        if (line.contains(QStringLiteral("isVoiceForUserAllowed ")) && line.contains(QLatin1Char('1'))) {
            if (sipSeen) {
                telephony();
                continue;
            }
            accountSeen = true;
        }
    }
    return n;
}

int CheckServiceAllow_Deprecated::CheckPermission(const PermissionPage& p)
{
    const QString url = DevUrl(c_.session, c_.session.UseAdminAccount ? p.adminPath : p.userPath);
    // Only whether the account may open the page counts.
    const FetchResult opened = Fetch(url, {FailureReport::Full, FailureReport::LogOnly, QString()});
    if (opened.outcome == FetchResult::Outcome::SocketFailed)
        return -1;
    if (opened.outcome == FetchResult::Outcome::HttpFailed) {
        WriteLog(p.refusedLog);
        return 2;
    }
    WriteLog(p.arrivedLog);

    const QString menu = DevUrl(c_.session, QStringLiteral("main.html"));
    WriteLog(QStringLiteral("Попытка запроса меню : ") + menu);
    // A refused menu reads as an empty page.
    const FetchResult fetched = Fetch(menu, {FailureReport::Full, FailureReport::LogOnly, QString()});
    if (fetched.outcome == FetchResult::Outcome::SocketFailed)
        return -2;
    const QStringList lines = WebClient::SplitIntoLines(fetched.page, p.scratch);
    for (const QString& line : lines) {
        if (line.contains(p.marker)) {
            const bool allowed = line.contains(QLatin1Char('1'));
            WriteLog(allowed ? p.allowedLog : p.deniedLog);
            return allowed ? 1 : 2;
        }
    }
    WriteLog(p.deniedLog);
    return 2;
}

int CheckServiceAllow_Deprecated::KmbCheckWANservicePage()
{
    return CheckPermission({QStringLiteral("wansrvc_ex.cmd?wanservice=0"), QStringLiteral("static/pppsettings.html"),
                            QStringLiteral("Настройка wan service от имени данного юзера производиться не может"),
                            QStringLiteral("Страница ppp доступна этому юзеру"),
                            QStringLiteral("KmbCheckWANservicePage.txt"), QStringLiteral("ppp_enabled"),
                            QStringLiteral("Настройка ppp от имени данного юзера доступна"),
                            QStringLiteral("Настройка ppp от имени данного юзера НЕ доступна")});
}

int CheckServiceAllow_Deprecated::KmbCheckVoipPage()
{
    return CheckPermission({QStringLiteral("voicesip_basic.html"), QStringLiteral("static/sipsettings.html"),
                            QStringLiteral("Настройка voip от имени данного юзера производиться не может"),
                            QStringLiteral("Страница voip доступна этому юзеру"),
                            QStringLiteral("KmbCheckVoipPage.txt"), QStringLiteral("sip_enabled"),
                            QStringLiteral("Настройка sip от имени данного юзера доступна"),
                            QStringLiteral("Настройка sip от имени данного юзера НЕ доступна")});
}

int CheckServiceAllow_Deprecated::KmbCheckPppNatEnabled()
{
    const QString url = DevUrl(c_.session, QStringLiteral("devinfo.cmd"));
    WriteLog(QStringLiteral("Попытка запроса меню : ") + url);
    const FetchResult fetched = Fetch(url, {FailureReport::Full, FailureReport::LogOnly, QString()});
    if (fetched.outcome == FetchResult::Outcome::SocketFailed)
        return -2;
    if (fetched.outcome == FetchResult::Outcome::HttpFailed)
        return 2;
    const QStringList lines = WebClient::SplitIntoLines(fetched.page, QStringLiteral("KmbCheckPppNatEnabled.txt"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).contains(QStringLiteral("PPPoE")))
            continue;
        const qsizetype status = LineAt(lines, i + 1).contains(QStringLiteral("PPPoE")) ? i + 4 : i + 3;
        if (LineAt(lines, status).contains(QStringLiteral("Enabled"))) {
            WriteLog(QStringLiteral("ppp0.1 поднят"));
            return 1;
        }
        break;
    }
    WriteLog(QStringLiteral("ppp0.1 НЕ поднят"));
    return 2;
}
