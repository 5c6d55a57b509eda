#include "terminal/Identification.h"

#include "Dialogs.h"
#include "diag/Diag.h"
#include "session/Session.h"
#include "session/TerminalType.h"
#include "terminal/DeviceParsers.h"
#include "terminal/HttpProtocolError.h"
#include "terminal/IdentificationState.h"
#include "terminal/Page5State.h"
#include "terminal/ProbeReport.h"
#include "terminal/ServicePermissions.h"
#include "terminal/SocketError.h"
#include "terminal/TerminalContext.h"
#include "terminal/TerminalUrl.h"
#include "terminal/TextCut.h"
#include "terminal/UpdateDecision.h"
#include "terminal/VersionFormatError.h"
#include "terminal/WebClient.h"
#include "terminal/WizardHost.h"

using TextCut::LineAt;

// The two KMA types are settled first, so account and retry matter only for the rest. A KMB
// terminal on the user account is asked for devinfo.cmd, and on the retry for info.html.
QString Identification::InfoPath(bool retry) const
{
    const Session& s = c_.session;
    if (s.DevType == DevTypes::KmaRg)
        return QStringLiteral("cgi-bin/webif/user/info.sh");
    if (s.DevType == DevTypes::KmaRgRevB)
        return QStringLiteral("info.html");
    if (s.UseAdminAccount || retry)
        return QStringLiteral("info.html");
    return QStringLiteral("devinfo.cmd");
}

Identification::Outcome Identification::ConnectionToDevice(bool retry)
{
    Session& session = c_.session;
    Page5State& page = c_.page;
    const QString& type = session.DevType;
    const bool kma = type == DevTypes::KmaRg || type == DevTypes::KmaRgRevB;

    c_.ident.ProbeErrors.clear();
    page.BtnUpdateEnabled = false;
    page.VersionText.clear();
    page.AttText = QStringLiteral("Идет запрос данных...");
    page.verdict = Page5State::Verdict::None;
    if (kma) {
        page.picture = Page5State::Picture::Info;
        page.GBUpdateInfoVisible = true;
    } else {
        page.GBUpdateInfoVisible = false;
    }
    c_.host.ShowNextButton(false);
    c_.host.ShowBackButton(false);
    c_.host.ProcessEvents();

    const QString url = DevUrl(session, InfoPath(retry));
    WriteLog(QStringLiteral("Попытка запроса страницы INFO: ") + url);
    QString text;
    try {
        text = c_.web.FetchPage(url);
    } catch (const SocketError& e) {
        ProbeReport::Socket(c_.dialogs, c_.host, e);
        return Outcome::FetchFailed;
    } catch (const HttpProtocolError& e) {
        ProbeReport::Http(c_.dialogs, c_.host, url, e);
        return Outcome::FetchFailed;
    }
    WriteLog(QStringLiteral("Страница с информацией получена"));
    if (Diag().DumpPages)
        AppendDump({text}, QStringLiteral("info.html"));
    const QStringList lines = WebClient::SplitIntoLines(text, QStringLiteral("ConnectionToDevice.txt"));

    TDevice& device = session.EnsureDevice();
    device.HasPhone = false;
    device.PhonePorts = 0;
    device.WifiOn = false;
    device.HasWifi = false;
    WriteLog(QStringLiteral("Найдено %1 записей").arg(lines.size()));

    Parse p;
    try {
        if (type == DevTypes::KmaRg)
            ParseKma(lines, p);
        else if (type == DevTypes::KmaRgRevB)
            ParseKmaRevB(lines, p);
        else if (IsKmbType(type))
            ParseKmb(lines, retry, p);
    } catch (const VersionFormatError& e) {
        // A version that is not made of numbers: told as such, and the wizard can go back.
        WriteLog(QStringLiteral("Версия ПО не распознана: ") + e.Version());
        c_.dialogs.ErrorBox(QStringLiteral("Ошибка определения версии ПО"),
                            QStringLiteral("Не удалось распознать версию ПО терминала: \"%1\"").arg(e.Version()));
        c_.host.ShowBackButton(true);
        return Outcome::BadVersion;
    }
    if (p.retry)
        return ConnectionToDevice(true);

    auto probe = ChooseServiceProbe(c_);
    probeClass_ = probe->ClassName();
    probe->Check();
    chain_ = ChaeckUsageAllPages(session, c_.host);
    return p.versionFound ? Outcome::VersionFound : Outcome::NoVersion;
}

void Identification::ParseKma(const QStringList& lines, Parse& p)
{
    TDevice& device = c_.session.EnsureDevice();
    UpdateDecision decision(c_);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.contains(QStringLiteral("Версия прошивки"))) {
            c_.page.VersionText = decision.CheckKmaVersion(LineAt(lines, i + 1));
            p.versionFound = true;
            break;
        }
        if (line.contains(QStringLiteral("Firmware version"))) {
            c_.page.VersionText = decision.CheckKmaVersion(LineAt(lines, i + 1));
            c_.page.DevText = DevTypes::KmaRg;
            p.versionFound = true;
            break;
        }
        if (!c_.ident.NameFound && line.contains(QStringLiteral("Система -"))) {
            c_.page.DevText = DeviceParsers::GetKmaDevice(line, device, c_.session.DevType);
            device.Name = c_.page.DevText;
            c_.ident.NameFound = true;
        }
        if (!p.phoneFound && line.contains(QStringLiteral("PBX"))) {
            device.HasPhone = true;
            p.phoneFound = true;
        }
    }
    device.UseInternet = true;
}

void Identification::ParseKmb(const QStringList& lines, bool retry, Parse& p)
{
    TDevice& device = c_.session.EnsureDevice();
    UpdateDecision decision(c_);
    const bool adminPage = retry || c_.session.UseAdminAccount;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.contains(QStringLiteral("404 Not Found")) && !c_.ident.InfoRetryUsed) {
            c_.ident.InfoRetryUsed = true;
            p.retry = true;
            return;
        }
        if (!p.versionFound) {
            QString version;
            bool found = false;
            if (adminPage && line.contains(QStringLiteral("Software Version:</td>"))) {
                version = DeviceParsers::GetKmbAdminDevBuild(LineAt(lines, i + 1));
                found = true;
            } else if (!adminPage && line.contains(QStringLiteral("Software Version:</td><td>"))) {
                version = DeviceParsers::GetKmbDevBuild(line);
                found = true;
            }
            if (found) {
                p.versionFound = true;
                c_.page.VersionText = decision.CheckKmbVersion(version);
            }
        }
        if (!c_.ident.NameFound) {
            bool named = false;
            if (line.contains(QStringLiteral("Device type:</td><td>"))) {
                c_.page.DevText = DeviceParsers::GetKmbDevice(line, device, c_.session.DevType);
                named = true;
            } else if (line.contains(QStringLiteral("Board type:</td>"))) {
                c_.page.DevText = DeviceParsers::GetKmaRevBDevice(LineAt(lines, i + 1), device, c_.session.DevType);
                named = true;
            }
            if (named) {
                device.Name = c_.page.DevText;
                c_.ident.NameFound = true;
            }
        }
        if (!p.phoneFound && line.contains(QStringLiteral("SIP"))) {
            device.HasPhone = true;
            p.phoneFound = true;
        }
        if (p.versionFound && c_.ident.NameFound && p.phoneFound)
            break;
    }
}

void Identification::ParseKmaRevB(const QStringList& lines, Parse& p)
{
    TDevice& device = c_.session.EnsureDevice();
    UpdateDecision decision(c_);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (!p.versionFound && line.contains(QStringLiteral("Software Version:</td>"))) {
            const QString version = DeviceParsers::GetKmaRevBDevBuild(LineAt(lines, i + 1));
            c_.page.VersionText = decision.CheckKmaRevBVersion(version);
            p.versionFound = true;
        }
        if (!c_.ident.NameFound && line.contains(QStringLiteral("Board type:</td><td>"))) {
            c_.page.DevText = DeviceParsers::GetKmaRevBDevice(line, device, c_.session.DevType);
            device.Name = c_.page.DevText;
            c_.ident.NameFound = true;
        }
        if (!p.phoneFound && line.contains(QStringLiteral("SIP"))) {
            device.HasPhone = true;
            p.phoneFound = true;
        }
        if (p.versionFound && c_.ident.NameFound && p.phoneFound)
            break;
    }
    device.UseInternet = true;
}
