#include "core/identify/IdentificationRun.h"

#include "core/Dialogs.h"
#include "core/ProgramError.h"
#include "core/Texts.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"
#include "core/web/BudgetExceeded.h"
#include "core/identify/DeviceParsers.h"
#include "core/identify/IdentificationState.h"
#include "core/identify/IdentificationView.h"
#include "core/identify/TerminalContext.h"
#include "core/web/TerminalUrl.h"
#include "core/web/TextCut.h"
#include "core/web/WebClient.h"
#include "core/session/WizardHost.h"

#include <exception>

const QString IdentificationRun::BudgetCaption = QStringLiteral("Терминал не отвечает");
const QString IdentificationRun::ModelCaption = QStringLiteral("Другой тип терминала");

QString IdentificationRun::BudgetText(int budgetMs)
{
    return QStringLiteral("Терминал не ответил полностью за %1 с.\nПроверьте подключение и повторите попытку.")
        .arg(budgetMs / 1000.0);
}

namespace {

using Outcome = Identification::Outcome;

// What the page says once a run has ended without a usable answer: the box told the details, the page
// must not go on saying that data is being asked for.
QString FailureText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoVersion:
        return QStringLiteral("Терминал ответил, но версия ПО на его странице не найдена. Проверьте, что выбран "
                              "тип подключённого терминала, и нажмите «Назад».");
    case Outcome::BadVersion:
        return QStringLiteral("Версия ПО терминала не распознана. Нажмите «Назад», чтобы выбрать другой тип "
                              "терминала или повторить попытку.");
    case Outcome::FetchFailed:
    case Outcome::VersionFound:
        break;
    }
    return QStringLiteral("Данные терминала не получены. Проверьте подключение и выбранный тип терминала, затем "
                          "нажмите «Назад» и повторите попытку.");
}

// The run has ended here: only the way back is offered.
void EndWithBack(TerminalContext& c, const QString& text)
{
    c.view.ShowFailure(text);
    c.host.ShowNextButton(false);
    c.host.ShowBackButton(true);
}

// Takes the budget away however the run ends: the pages after identification have none.
struct BudgetScope
{
    WebClient& web;
    BudgetScope(WebClient& client, int budgetMs)
        : web(client)
    {
        web.SetBudget(budgetMs);
    }
    ~BudgetScope() { web.SetBudget(0); }
};

// The model name of an information page of any type, read by the markers identification knows; empty when
// the page shows none. The record is a scratch one: nothing of another type's page reaches the terminal's.
QString ModelOnPage(const QString& page, const QString& type)
{
    const QStringList lines = page.split(QLatin1Char('\n'));
    TDevice scratch;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        QString name;
        if (line.contains(QStringLiteral("Система -")))
            name = DeviceParsers::GetKmaDevice(line, scratch, type);
        else if (line.contains(QStringLiteral("Device type:</td><td>")))
            name = DeviceParsers::GetKmbDevice(line, scratch, type);
        else if (line.contains(QStringLiteral("Board type:</td><td>")))
            name = DeviceParsers::GetKmaRevBDevice(line, scratch, type);
        else if (line.contains(QStringLiteral("Board type:</td>")))
            name = DeviceParsers::GetKmaRevBDevice(TextCut::LineAt(lines, i + 1), scratch, type);
        if (!name.trimmed().isEmpty())
            return name.trimmed();
    }
    return QString();
}

// The chosen type's information page does not exist there: the information pages of the other types may answer and
// name the terminal. Only what already answers is read; a failure here is no news and says nothing.
void LookForAnotherType(TerminalContext& c, const Identification& identification, IdentificationRun::Result& r)
{
    static const QString pages[] = {QStringLiteral("cgi-bin/webif/user/info.sh"), QStringLiteral("info.html"),
                                    QStringLiteral("devinfo.cmd")};
    const QString& type = c.session.DevType;
    for (const QString& path : pages) {
        if (path == identification.InfoPath(false) || path == identification.InfoPath(true))
            continue;
        const QString url = DevUrl(c.session, path);
        WriteLog(QStringLiteral("Поиск страницы информации другого типа: ") + url);
        QString page;
        try {
            page = c.web.FetchPage(url);
        } catch (const OperationCancelled&) {
            throw;
        } catch (const BudgetExceeded&) {
            return;
        } catch (const std::exception&) {
            continue;
        }
        const QString model = ModelOnPage(page, type);
        const QString named = IdentificationRun::TypeNamedBy(model);
        if (!named.isEmpty() && !IdentificationRun::Fits(named, type)) {
            r.looksLike = named;
            r.modelText = model;
            return;
        }
    }
}

} // namespace

IdentificationRun::Result IdentificationRun::Run(Identification& identification, TerminalContext& context, int budgetMs,
                                                 bool askAboutModel)
{
    Result r;
    {
        BudgetScope budget(context.web, budgetMs);
        try {
            r.outcome = identification.ConnectionToDevice(false);
        } catch (const BudgetExceeded&) {
            // The probes' answers are incomplete: nothing of them counts.
            r.outcome = Outcome::FetchFailed;
            r.budgetExceeded = true;
            WriteLog(QStringLiteral("Определение терминала не уложилось в %1 с").arg(budgetMs / 1000.0));
            context.dialogs.ErrorBox(BudgetCaption, BudgetText(budgetMs));
            EndWithBack(context, BudgetText(budgetMs));
            return r;
        } catch (const OperationCancelled&) {
            throw;
        } catch (const std::exception& e) {
            // What no step handles reaches the standard error box; the way back stays.
            r.outcome = Outcome::FetchFailed;
            r.exception = ExceptionText(e);
            context.dialogs.ErrorBox(Texts::ProgramName, r.exception);
            EndWithBack(context, FailureText(r.outcome));
            return r;
        }
        if (r.outcome == Outcome::FetchFailed && identification.InfoPageMissing())
            LookForAnotherType(context, identification, r);
    }
    if (r.outcome != Outcome::VersionFound) {
        EndWithBack(context, r.looksLike.isEmpty() ? FailureText(r.outcome)
                                                   : r.ModelWarning(context.session.DevType) +
                                                         QStringLiteral(" Нажмите «Назад» и выберите его тип на "
                                                                        "начальной странице."));
        if (!r.looksLike.isEmpty())
            WriteLog(QStringLiteral("Терминал похож на %1 (модель %2), выбран тип %3")
                         .arg(r.looksLike, r.modelText, context.session.DevType));
        return r;
    }

    const QString& type = context.session.DevType;
    r.modelText = context.ident.ModelText;
    const QString named = TypeNamedBy(r.modelText);
    if (named.isEmpty() || Fits(named, type))
        return r;
    r.looksLike = named;
    WriteLog(QStringLiteral("Терминал похож на %1 (модель %2), выбран тип %3").arg(named, r.modelText, type));
    // Asked once for the terminal in hand: going back from a later page and entering again does not ask
    // what the user has already agreed to.
    if (!askAboutModel || context.ident.AcceptedModel == r.modelText)
        return r;
    const QString question =
        r.ModelWarning(type) + QStringLiteral("\nНастройки и ПО для %1 могут не подойти этому терминалу.\n"
                                              "Продолжить с типом %1?")
                                   .arg(type);
    if (context.dialogs.Question(ModelCaption, question, false)) {
        context.ident.AcceptedModel = r.modelText;
    } else {
        r.modelDeclined = true;
        EndWithBack(context, QStringLiteral("Подключён терминал другого типа (%1). Нажмите «Назад» и выберите его "
                                            "тип на начальной странице.")
                                 .arg(named));
    }
    return r;
}

QString IdentificationRun::Result::RecordError() const
{
    if (budgetExceeded)
        return QStringLiteral("identification outlasted its budget");
    if (!exception.isEmpty())
        return exception;
    if (modelDeclined)
        return QStringLiteral("the terminal looks like %1; the user did not go on").arg(looksLike);
    switch (outcome) {
    case Outcome::VersionFound:
        return QString();
    case Outcome::NoVersion:
        return QStringLiteral("no firmware version line");
    case Outcome::BadVersion:
        return QStringLiteral("the firmware version is no number");
    case Outcome::FetchFailed:
        break;
    }
    return QStringLiteral("the information page could not be fetched");
}

QString IdentificationRun::Result::ModelWarning(const QString& chosenType) const
{
    if (looksLike.isEmpty())
        return QString();
    return QStringLiteral("Терминал похож на %1 (модель «%2»), а выбран тип %3.").arg(looksLike, modelText, chosenType);
}

QString IdentificationRun::TypeNamedBy(const QString& modelText)
{
    // The family names as the type list writes them; the first one in the text counts.
    static const QString names[] = {DevTypes::KmaRg, DevTypes::KmbRg, DevTypes::Kmb2};
    QString named;
    qsizetype first = -1;
    for (const QString& name : names) {
        const qsizetype at = modelText.indexOf(name, 0, Qt::CaseInsensitive);
        if (at >= 0 && (first < 0 || at < first)) {
            first = at;
            named = name;
        }
    }
    return named;
}

bool IdentificationRun::Fits(const QString& named, const QString& chosenType)
{
    return chosenType == named || chosenType.startsWith(named + QLatin1Char(':'));
}
