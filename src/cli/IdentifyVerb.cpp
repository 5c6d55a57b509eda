#include "IdentifyVerb.h"

#include "CurlWebClient.h"
#include "Dialogs.h"
#include "VerbOptions.h"
#include "session/Session.h"
#include "session/SessionGuard.h"
#include "session/TerminalType.h"
#include "terminal/Identification.h"
#include "terminal/IdentificationState.h"
#include "terminal/Page5State.h"
#include "terminal/SessionWizardHost.h"
#include "terminal/TerminalContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QList<QCommandLineOption> IdentifyVerb::Options() const
{
    return VerbOptions::Terminal() +
           QList<QCommandLineOption>{
               VerbOptions::Adapter(),
               {QStringLiteral("update-mode"),
                QStringLiteral("Judge the firmware as the update road does (KMA-RG and KMA-RG:rev.B).")}};
}

QJsonObject IdentifyVerb::Facts(const Session& session, const Page5State& page, const Identification& identification)
{
    const TDevice empty;
    const TDevice& d = session.Device ? *session.Device : empty;
    QJsonArray chain;
    for (int p : identification.Chain())
        chain.append(p);
    return QJsonObject{
        {QStringLiteral("DevType"), session.DevType},
        {QStringLiteral("Name"), d.Name},
        {QStringLiteral("DevText"), page.DevText},
        {QStringLiteral("VersionText"), page.VersionText},
        {QStringLiteral("Verdict"), Page5State::VerdictName(page.verdict)},
        {QStringLiteral("AttText"), page.AttText},
        {QStringLiteral("FwMajor"), d.FwMajor},
        {QStringLiteral("FwMinor"), d.FwMinor},
        {QStringLiteral("KmbFwMajor"), session.KmbFwMajor},
        {QStringLiteral("KmbFwMinor"), session.KmbFwMinor},
        {QStringLiteral("KmbFwBuild"), session.KmbFwBuild},
        {QStringLiteral("Probe"), identification.ProbeClass()},
        {QStringLiteral("HasPhone"), d.HasPhone},
        {QStringLiteral("PhonePorts"), d.PhonePorts},
        {QStringLiteral("HasWifi"), d.HasWifi},
        {QStringLiteral("WifiOn"), d.WifiOn},
        {QStringLiteral("Ssid"), d.Ssid},
        {QStringLiteral("WifiSecMode"), d.WifiSecMode},
        {QStringLiteral("UseInternet"), d.UseInternet},
        {QStringLiteral("UseP2p"), d.UseP2p},
        {QStringLiteral("UsePortRoles"), d.UsePortRoles},
        {QStringLiteral("Chain"), chain},
    };
}

namespace {

// The console's boxes, keeping the last error box for the report of a failed run.
class KeepingDialogs : public DialogSink
{
public:
    explicit KeepingDialogs(DialogSink& console)
        : console_(console)
    {
    }
    void Message(const QString& caption, const QString& text, Icon icon) override
    {
        if (icon == Icon::Error)
            error = QJsonObject{{QStringLiteral("Caption"), caption}, {QStringLiteral("Text"), text}};
        console_.Message(caption, text, icon);
    }
    bool Question(const QString& caption, const QString& text, bool okCancel) override
    {
        return console_.Question(caption, text, okCancel);
    }
    QJsonObject error;

private:
    DialogSink& console_;
};

} // namespace

int IdentifyVerb::Run(CliContext& c)
{
    Session& session = c.session;
    if (session.DevType.isEmpty()) {
        c.err << "kmctl identify: --type is required" << Qt::endl;
        return 2;
    }
    session.UpdateMode = c.parser.isSet(QStringLiteral("update-mode"));
    if (session.UpdateMode && !IsUpdateType(session.DevType)) {
        c.err << "kmctl identify: the update road is offered for KMA-RG and KMA-RG:rev.B only" << Qt::endl;
        return 2;
    }
    // The links a mode button leaves, then page 5 entered as GoToPage enters it.
    if (session.UpdateMode)
        ApplyUpdateModeLinks(session.NavLinks);
    else
        ApplyConfigModeLinks(session.NavLinks);
    SessionWizardHost host(session);
    host.EnterPage(Pages::Identification);

    CurlWebClient web(session);
    if (c.guard)
        web.abandon = [guard = c.guard] { return guard->EndRequested(); };
    Page5State page;
    IdentificationState ident;
    KeepingDialogs dialogs(c.dialogs);
    TerminalContext context{session, web, dialogs, host, page, ident};
    Identification identification(context);
    const auto outcome = identification.ConnectionToDevice(false);
    web.Disconnect();

    QJsonObject facts = Facts(session, page, identification);
    // A run that met a failure says which, as its error box did.
    if (!dialogs.error.isEmpty())
        facts.insert(QStringLiteral("Error"), dialogs.error);
    if (c.json) {
        c.out << QJsonDocument(facts).toJson(QJsonDocument::Compact) << Qt::endl;
    } else {
        for (auto it = facts.begin(); it != facts.end(); ++it) {
            QString value;
            if (it->isArray()) {
                QStringList pages;
                for (const auto& p : it->toArray())
                    pages << QString::number(p.toInt());
                value = pages.join(QLatin1Char(' '));
            } else if (it->isObject()) {
                const QJsonObject box = it->toObject();
                value = box.value(QStringLiteral("Caption")).toString() + QStringLiteral(": ") +
                        box.value(QStringLiteral("Text")).toString();
            } else if (it->isBool()) {
                value = it->toBool() ? QStringLiteral("yes") : QStringLiteral("no");
            } else {
                value = it->toVariant().toString();
            }
            c.out << it.key() << ": " << value << "\n";
        }
        c.out.flush();
    }
    return outcome == Identification::Outcome::VersionFound ? 0 : 1;
}
