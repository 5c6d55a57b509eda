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
                QStringLiteral("Оценить прошивку так, как её оценивает режим обновления (KMA-RG и KMA-RG:rev.B).")},
               {QStringLiteral("budget"),
                QStringLiteral("Сколько секунд всего может длиться определение с проверками прав (по умолчанию "
                               "KM_IDENTIFY_BUDGET, иначе 90)."),
                QStringLiteral("S")}};
}

QString IdentifyVerb::OutputHelp() const
{
    return QStringLiteral(
        "  Русскими предложениями: терминал, версия его прошивки, нужно ли обновление и какие настройки\n"
        "  разрешает его учётная запись. С --json — один объект при любом исходе:\n"
        "  DevType, Name, DevText, VersionText  терминал, как его показывает страница 5\n"
        "  Verdict      вывод об обновлении (\"update needed\", \"up to date\", ...)\n"
        "  FwMajor, FwMinor, KmbFwMajor, KmbFwMinor, KmbFwBuild  прочитанная версия прошивки\n"
        "  HasPhone, PhonePorts, HasWifi, WifiOn, Ssid, WifiSecMode, UseInternet, UseP2p, UsePortRoles\n"
        "               что есть у терминала и что разрешает настраивать его учётная запись\n"
        "  Chain        страницы настройки, которые показал бы мастер, по порядку\n"
        "  ProbeErrors  [{Page, Error}]: страницы, которые проверка прав не смогла прочитать\n"
        "  Warnings     [текст]: что в ответе терминала говорит против выбора (только если есть),\n"
        "               например модель другого типа, чем --type\n"
        "  Error        что не удалось (только если что-то не удалось); ErrorBox {Caption, Text}, если это\n"
        "               сказало окно сообщения\n"
        "  Debug        внутренние сведения для диагностики (текст внимания страницы 5, класс проверки);\n"
        "               не постоянны\n");
}

// Builds the same set of keys whatever the outcome was; Run adds Error and ErrorBox afterwards
// when there is something to say. A new scalar member also becomes a line of the text output
// without further code.
QJsonObject IdentifyVerb::Facts(const Session& session, const Page5State& page, const Identification& identification,
                                const IdentificationState& ident)
{
    // Stands in when the session has no device, so the device keys are still present with their
    // default values instead of a null pointer being read.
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
        return Fail(c, ExitStatus::Refused, QStringLiteral("нужен параметр --type"));
    session.UpdateMode = c.parser.isSet(QStringLiteral("update-mode"));
    if (session.UpdateMode && !IsUpdateType(session.DevType))
        return Fail(c, ExitStatus::Refused, QStringLiteral("режим обновления есть только для KMA-RG и KMA-RG:rev.B"));
    int budgetMs = session.settings.identifyBudgetMs;
    if (c.parser.isSet(QStringLiteral("budget"))) {
        bool ok = false;
        const double seconds = c.parser.value(QStringLiteral("budget")).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 24 * 3600)
            return Fail(c, ExitStatus::Refused, QStringLiteral("для --budget нужно число секунд больше 0"));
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
                    QStringLiteral("терминал %1 не дал полного ответа за %2 с (--budget); определение "
                                   "остановлено")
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
        error = QStringLiteral("на информационной странице терминала %1 нет строки с версией прошивки")
                    .arg(visit.identification.InfoPath(false));
    } else if (outcome != Identification::Outcome::VersionFound) {
        error = QStringLiteral("терминал не определён");
    } else if (!visit.ident.ProbeErrors.isEmpty()) {
        error = QStringLiteral("проверка прав не смогла прочитать %1: %2")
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
        c.err << "kmctl identify: на информационной странице терминала "
              << PrintableText::Escape(visit.identification.InfoPath(false)) << " нет строки с версией прошивки"
              << Qt::endl;
    for (const QString& w : warnings)
        c.err << "kmctl identify: " << PrintableText::Escape(w) << Qt::endl;
    for (const ProbeError& e : visit.ident.ProbeErrors)
        c.err << "kmctl identify: проверка прав не смогла прочитать " << PrintableText::Escape(e.page) << ": "
              << PrintableText::Escape(e.error) << Qt::endl;
    // A probe that could not read its page leaves answers that are guesses: not a success.
    return outcome == Identification::Outcome::VersionFound && visit.ident.ProbeErrors.isEmpty() ? ExitStatus::Done
                                                                                                : ExitStatus::Failed;
}
