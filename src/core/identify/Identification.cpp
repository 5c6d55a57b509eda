#include "core/identify/Identification.h"
#include "core/Texts.h"

#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/TerminalChoice.h"
#include "core/session/TerminalType.h"
#include "core/identify/DeviceParsers.h"
#include "core/identify/IdentificationState.h"
#include "core/identify/IdentificationView.h"
#include "core/web/TerminalFetch.h"
#include "core/identify/ServicePermissions.h"
#include "core/identify/TerminalContext.h"
#include "core/web/TerminalUrl.h"
#include "core/web/TextCut.h"
#include "core/identify/UpdateDecision.h"
#include "core/web/VersionFormatError.h"
#include "core/web/WebClient.h"
#include "core/session/WizardHost.h"

using TextCut::LineAt;

namespace {

// Keeps what the steps of a run ask of the Next and Back buttons and shows it only when the run ends;
// links and painting go straight through.
class HeldButtons : public WizardHost
{
public:
    explicit HeldButtons(WizardHost& host)
        : host_(host)
    {
    }
    ~HeldButtons() override
    {
        // A run that ends by an exception still leaves a way back.
        if (!released_)
            Release(true);
    }
    void ShowNextButton(bool visible) override { next_ = visible; }
    void ShowBackButton(bool visible) override { back_ = visible; }
    void SetNextLink(int page, bool enabled, int target) override { host_.SetNextLink(page, enabled, target); }
    void SetBackLink(int page, bool enabled, int target) override { host_.SetBackLink(page, enabled, target); }
    void ProcessEvents() override { host_.ProcessEvents(); }

    void Discard() { released_ = true; }
    void Release(bool backAnyway)
    {
        released_ = true;
        host_.ShowNextButton(next_);
        host_.ShowBackButton(back_ || backAnyway);
    }

private:
    WizardHost& host_;
    bool next_ = false;
    bool back_ = false;
    bool released_ = false;
};

} // namespace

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
    const QString& type = session.DevType;

    if (!retry && c_.ident.Terminal != TerminalChoice::Count()) {
        // Another type or address was chosen: what the terminal before told (its name, the fallback
        // already used) says nothing about this one.
        c_.ident = IdentificationState{};
        c_.ident.Terminal = TerminalChoice::Count();
        c_.view.NewTerminal();
        if (session.Device)
            session.Device->Name.clear();
    }
    c_.ident.ProbeErrors.clear();
    c_.view.Asking(IsKmaFamily(type));
    c_.host.ShowNextButton(false);
    c_.host.ShowBackButton(false);
    c_.host.ProcessEvents();

    const QString url = DevUrl(session, InfoPath(retry));
    WriteLog(QStringLiteral("Попытка запроса страницы INFO: ") + url);
    const FetchResult fetched = TerminalFetch(c_.web, c_.failures).Get(url);
    infoMissing_ = fetched.outcome == FetchResult::Outcome::HttpFailed && fetched.code == 404;
    if (!fetched.Ok())
        return Outcome::FetchFailed;
    const QString& text = fetched.page;
    WriteLog(Texts::InfoPageReceived);
    if (Diag().DumpPages)
        AppendDump({text}, QStringLiteral("info.html"));
    const QStringList lines = WebClient::SplitIntoLines(text, QStringLiteral("ConnectionToDevice.txt"));

    TDevice& device = session.EnsureDevice();
    device.HasPhone = false;
    device.PhonePorts = 0;
    device.WifiOn = false;
    device.HasWifi = false;
    // The name markers are skipped once the name is known; what the name gave comes back from when it
    // was read, or a second entry of the page would drop the WiFi page of a WiFi model.
    const bool nameKnown = c_.ident.NameFound;
    if (nameKnown && c_.ident.Model) {
        device.HasWifi = c_.ident.Model->HasWifi;
        device.WifiOn = c_.ident.Model->WifiOn;
        device.PhonePorts = c_.ident.Model->PhonePorts;
    }
    WriteLog(Texts::LinesFound(lines.size()));

    // The buttons stay hidden until the probe has written its answers and the chain is rewired: its
    // requests let events run, and a click in between would leave the page half done.
    HeldButtons held(c_.host);
    TerminalContext context{c_.session, c_.web, c_.dialogs, held, c_.view, c_.ident};
    Identification run(context);
    Parse p;
    try {
        if (type == DevTypes::KmaRg)
            run.ParseKma(lines, p);
        else if (type == DevTypes::KmaRgRevB)
            run.ParseKmaRevB(lines, p);
        else if (IsKmbFamily(type))
            run.ParseKmb(lines, retry, p);
    } catch (const VersionFormatError& e) {
        // A version that is not made of numbers: told as such, and the wizard can go back.
        WriteLog(QStringLiteral("Версия ПО не распознана: ") + e.Version());
        context.failures.RequestFailed(QStringLiteral("Ошибка определения версии ПО"),
                                       QStringLiteral("Не удалось распознать версию ПО терминала: \"%1\"").arg(e.Version()));
        held.Release(true);
        return Outcome::BadVersion;
    }
    if (p.retry) {
        held.Discard(); // the second request decides the buttons
        return ConnectionToDevice(true);
    }
    if (!nameKnown && c_.ident.NameFound)
        c_.ident.Model = IdentificationState::ModelSettings{device.HasWifi, device.WifiOn, device.PhonePorts};

    auto probe = ChooseServiceProbe(context);
    probeClass_ = probe->ClassName();
    probe->Check();
    chain_ = ChaeckUsageAllPages(session, held);
    // Without a version line no verdict chose the buttons: Back at least, or the page is a dead end.
    held.Release(!p.versionFound);
    return p.versionFound ? Outcome::VersionFound : Outcome::NoVersion;
}

void Identification::ParseKma(const QStringList& lines, Parse& p)
{
    TDevice& device = c_.session.EnsureDevice();
    UpdateDecision decision(c_);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.contains(QStringLiteral("Версия прошивки"))) {
            c_.view.ShowVersion(decision.CheckKmaVersion(LineAt(lines, i + 1)));
            p.versionFound = true;
            break;
        }
        if (line.contains(QStringLiteral("Firmware version"))) {
            c_.view.ShowVersion(decision.CheckKmaVersion(LineAt(lines, i + 1)));
            c_.view.ShowDevice(DevTypes::KmaRg);
            p.versionFound = true;
            break;
        }
        if (!c_.ident.NameFound && line.contains(QStringLiteral("Система -"))) {
            device.Name = DeviceParsers::GetKmaDevice(line, device, c_.session.DevType);
            c_.view.ShowDevice(device.Name);
            c_.ident.NameFound = true;
            c_.ident.ModelText = device.Name;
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
                c_.view.ShowVersion(decision.CheckKmbVersion(version));
            }
        }
        if (!c_.ident.NameFound) {
            bool named = false;
            QString name;
            if (line.contains(QStringLiteral("Device type:</td><td>"))) {
                name = DeviceParsers::GetKmbDevice(line, device, c_.session.DevType);
                named = true;
            } else if (line.contains(QStringLiteral("Board type:</td>"))) {
                name = DeviceParsers::GetKmaRevBDevice(LineAt(lines, i + 1), device, c_.session.DevType);
                named = true;
            }
            if (named) {
                c_.view.ShowDevice(name);
                device.Name = name;
                c_.ident.NameFound = true;
                c_.ident.ModelText = name;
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
            c_.view.ShowVersion(decision.CheckKmaRevBVersion(version));
            p.versionFound = true;
        }
        if (!c_.ident.NameFound && line.contains(QStringLiteral("Board type:</td><td>"))) {
            device.Name = DeviceParsers::GetKmaRevBDevice(line, device, c_.session.DevType);
            c_.view.ShowDevice(device.Name);
            c_.ident.NameFound = true;
            c_.ident.ModelText = device.Name;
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
