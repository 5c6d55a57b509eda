#include "cli/IdentifyVerb.h"
#include "cli/IdentifyLines.h"
#include "core/KeepingDialogs.h"

#include "platform/CurlWebClient.h"
#include "core/Dialogs.h"
#include "core/ProgramError.h"
#include "cli/VerbOptions.h"
#include "core/diag/PrintableText.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"
#include "core/session/TerminalType.h"
#include "core/identify/Identification.h"
#include "core/identify/Page5Visit.h"
#include "core/session/SessionWizardHost.h"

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

QString IdentifyVerb::OutputHelp() const
{
    return QStringLiteral(
        "  In Russian sentences: the terminal, its firmware version, the update verdict and the pages its web\n"
        "  account may configure. With --json one object on every outcome:\n"
        "  DevType, Name, DevText, VersionText  the terminal as page 5 shows it\n"
        "  Verdict      the update verdict (\"update needed\", \"up to date\", ...)\n"
        "  FwMajor, FwMinor, KmbFwMajor, KmbFwMinor, KmbFwBuild  the firmware version read\n"
        "  HasPhone, PhonePorts, HasWifi, WifiOn, Ssid, WifiSecMode, UseInternet, UseP2p, UsePortRoles\n"
        "               what the terminal has and what its web account may configure\n"
        "  Chain        the configuration pages the wizard would show, in order\n"
        "  ProbeErrors  [{Page, Error}]: pages a permission probe could not read\n"
        "  Warnings     [text]: what the terminal's answer says against the choice (present only when it does),\n"
        "               e.g. a model of another type than --type\n"
        "  Error        what failed (present only when something did); ErrorBox {Caption, Text} when a box said it\n"
        "  Debug        internals for diagnosis (page 5's attention text, the probe class); not stable\n");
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
        {QStringLiteral("FwMajor"), d.FwMajor},
        {QStringLiteral("FwMinor"), d.FwMinor},
        {QStringLiteral("KmbFwMajor"), session.KmbFwMajor},
        {QStringLiteral("KmbFwMinor"), session.KmbFwMinor},
        {QStringLiteral("KmbFwBuild"), session.KmbFwBuild},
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
        // What only a developer reads: the page's attention text and the probe class.
        {QStringLiteral("Debug"), QJsonObject{{QStringLiteral("AttText"), page.AttText},
                                              {QStringLiteral("Probe"), identification.ProbeClass()}}},
    };
}

QStringList IdentifyVerb::Warnings(const Session& session, const IdentificationRun::Result& result)
{
    const QString model = result.ModelWarning(session.DevType);
    return model.isEmpty() ? QStringList() : QStringList{model};
}

int IdentifyVerb::Run(CliContext& c)
{
    Session& session = c.session;
    if (session.DevType.isEmpty())
        return Fail(c, ExitStatus::Refused, QStringLiteral("--type is required"));
    session.UpdateMode = c.parser.isSet(QStringLiteral("update-mode"));
    if (session.UpdateMode && !IsUpdateType(session.DevType))
        return Fail(c, ExitStatus::Refused,
                    QStringLiteral("the update road is offered for KMA-RG and KMA-RG:rev.B only"));
    int budgetMs = session.settings.identifyBudgetMs;
    if (c.parser.isSet(QStringLiteral("budget"))) {
        bool ok = false;
        const double seconds = c.parser.value(QStringLiteral("budget")).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 24 * 3600)
            return Fail(c, ExitStatus::Refused, QStringLiteral("--budget needs a number of seconds above 0"));
        budgetMs = qMax(1, int(seconds * 1000));
    }

    CurlWebClient web(session);
    if (c.guard)
        web.abandon = [guard = c.guard] { return guard->EndRequested(); };
    KeepingDialogs dialogs(&c.dialogs);
    // The links a mode button leaves, then page 5 entered as GoToPage enters it.
    SessionWizardHost host(session);
    Page5Visit visit(session, web, dialogs, host);
    visit.budgetMs = budgetMs;
    Identification::Outcome outcome;
    try {
        outcome = visit.Identify();
    } catch (const OperationCancelled&) {
        // Ended by a signal: the adapter verb says so.
        web.Disconnect();
        return ExitStatus::Interrupted;
    }
    web.Disconnect();
    if (visit.Result().budgetExceeded)
        return Fail(c, ExitStatus::Failed,
                    QStringLiteral("the terminal %1 gave no complete answer within %2 s (--budget); identification "
                                   "stopped")
                        .arg(session.DevAddr)
                        .arg(budgetMs / 1000.0));

    QJsonObject facts = Facts(session, visit.page, visit.identification, visit.ident);
    // A run that met a failure says which: the error box it showed, else the missing version or the first
    // page a probe could not read.
    QString error;
    if (dialogs.HasError()) {
        error = dialogs.ErrorLine();
        facts.insert(QStringLiteral("ErrorBox"), QJsonObject{{QStringLiteral("Caption"), dialogs.errorCaption},
                                                             {QStringLiteral("Text"), dialogs.errorText}});
    } else if (outcome == Identification::Outcome::NoVersion) {
        error = QStringLiteral("the terminal's information page %1 holds no firmware version line")
                    .arg(visit.identification.InfoPath(false));
    } else if (outcome != Identification::Outcome::VersionFound) {
        error = QStringLiteral("the terminal was not identified");
    } else if (!visit.ident.ProbeErrors.isEmpty()) {
        error = QStringLiteral("the permission probe could not read %1: %2")
                    .arg(visit.ident.ProbeErrors.first().page, visit.ident.ProbeErrors.first().error);
    }
    if (!error.isEmpty())
        facts.insert(QStringLiteral("Error"), error);
    const QStringList warnings = Warnings(session, visit.Result());
    if (!warnings.isEmpty())
        facts.insert(QStringLiteral("Warnings"), QJsonArray::fromStringList(warnings));
    if (c.json) {
        PrintJson(c, facts);
    } else {
        for (const QString& line : IdentifyLines::Lines(facts))
            c.out << line << "\n";
        c.out.flush();
        c.reported = true;
    }
    if (outcome == Identification::Outcome::NoVersion)
        c.err << "kmctl identify: the terminal's information page "
              << PrintableText::Escape(visit.identification.InfoPath(false)) << " holds no firmware version line"
              << Qt::endl;
    for (const QString& w : warnings)
        c.err << "kmctl identify: " << PrintableText::Escape(w) << Qt::endl;
    for (const ProbeError& e : visit.ident.ProbeErrors)
        c.err << "kmctl identify: the permission probe could not read " << PrintableText::Escape(e.page) << ": "
              << PrintableText::Escape(e.error) << Qt::endl;
    // A probe that could not read its page leaves answers that are guesses: not a success.
    return outcome == Identification::Outcome::VersionFound && visit.ident.ProbeErrors.isEmpty() ? ExitStatus::Done
                                                                                                : ExitStatus::Failed;
}
