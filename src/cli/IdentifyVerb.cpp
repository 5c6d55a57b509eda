#include "IdentifyVerb.h"

#include "CurlWebClient.h"
#include "Dialogs.h"
#include "VerbOptions.h"
#include "session/Session.h"
#include "session/SessionGuard.h"
#include "session/TerminalType.h"
#include "terminal/BudgetExceeded.h"
#include "terminal/Identification.h"
#include "terminal/Page5Visit.h"
#include "terminal/SessionWizardHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QList<QCommandLineOption> IdentifyVerb::Options() const
{
    return VerbOptions::Terminal() +
           QList<QCommandLineOption>{
               VerbOptions::Adapter(),
               {QStringLiteral("update-mode"),
                QStringLiteral("Judge the firmware as the update road does (KMA-RG and KMA-RG:rev.B).")},
               {QStringLiteral("budget"),
                QStringLiteral("Seconds identification with its probes may take in all (default KM_IDENTIFY_BUDGET, "
                               "else 90)."),
                QStringLiteral("S")}};
}

QJsonObject IdentifyVerb::Facts(const Session& session, const Page5State& page, const Identification& identification,
                                const IdentificationState& ident)
{
    const TDevice empty;
    const TDevice& d = session.Device ? *session.Device : empty;
    QJsonArray chain;
    for (int p : identification.Chain())
        chain.append(p);
    QJsonArray probeErrors;
    for (const ProbeError& e : ident.ProbeErrors)
        probeErrors.append(QJsonObject{{QStringLiteral("Page"), e.page}, {QStringLiteral("Error"), e.error}});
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
        {QStringLiteral("ProbeErrors"), probeErrors},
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
    int budgetMs = session.settings.identifyBudgetMs;
    if (c.parser.isSet(QStringLiteral("budget"))) {
        bool ok = false;
        const double seconds = c.parser.value(QStringLiteral("budget")).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 24 * 3600) {
            c.err << "kmctl identify: --budget needs a number of seconds above 0" << Qt::endl;
            return 2;
        }
        budgetMs = qMax(1, int(seconds * 1000));
    }

    CurlWebClient web(session);
    if (c.guard)
        web.abandon = [guard = c.guard] { return guard->EndRequested(); };
    KeepingDialogs dialogs(c.dialogs);
    // The links a mode button leaves, then page 5 entered as GoToPage enters it.
    SessionWizardHost host(session);
    Page5Visit visit(session, web, dialogs, host);
    web.SetBudget(budgetMs);
    Identification::Outcome outcome;
    try {
        outcome = visit.Identify();
    } catch (const BudgetExceeded& e) {
        web.Disconnect();
        c.err << "kmctl identify: the terminal " << session.DevAddr << " gave no complete answer within "
              << budgetMs / 1000.0 << " s (--budget); identification stopped" << Qt::endl;
        return 1;
    }
    web.Disconnect();

    QJsonObject facts = Facts(session, visit.page, visit.identification, visit.ident);
    // A run that met a failure says which, as its error box did.
    if (!dialogs.error.isEmpty())
        facts.insert(QStringLiteral("Error"), dialogs.error);
    if (c.json) {
        c.out << QJsonDocument(facts).toJson(QJsonDocument::Compact) << Qt::endl;
    } else {
        for (auto it = facts.begin(); it != facts.end(); ++it) {
            QString value;
            if (it->isArray()) {
                QStringList items;
                for (const auto& p : it->toArray())
                    items << (p.isObject() ? p.toObject().value(QStringLiteral("Page")).toString() + QStringLiteral(" (") +
                                                 p.toObject().value(QStringLiteral("Error")).toString() + QLatin1Char(')')
                                           : QString::number(p.toInt()));
                value = items.join(it.key() == QStringLiteral("Chain") ? QStringLiteral(" ") : QStringLiteral("; "));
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
    if (outcome == Identification::Outcome::NoVersion)
        c.err << "kmctl identify: the terminal's information page " << visit.identification.InfoPath(false)
              << " holds no firmware version line" << Qt::endl;
    for (const ProbeError& e : visit.ident.ProbeErrors)
        c.err << "kmctl identify: the permission probe could not read " << e.page << ": " << e.error << Qt::endl;
    // A probe that could not read its page leaves answers that are guesses: not a success.
    return outcome == Identification::Outcome::VersionFound && visit.ident.ProbeErrors.isEmpty() ? 0 : 1;
}
