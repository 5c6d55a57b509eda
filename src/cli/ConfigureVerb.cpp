#include "cli/ConfigureVerb.h"

#include "cli/ConsoleRows.h"
#include "core/KeepingDialogs.h"
#include "cli/IdentifyVerb.h"
#include "platform/CurlWebClient.h"
#include "core/Dialogs.h"
#include "core/ProgramError.h"
#include "platform/RealClock.h"
#include "platform/TerminationSignals.h"
#include "cli/VerbOptions.h"
#include "core/diag/PrintableText.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"
#include "core/web/BudgetExceeded.h"
#include "core/identify/Page5Visit.h"
#include "core/session/SessionWizardHost.h"
#include "core/configure/writers/ChoiceAreas.h"
#include "core/configure/writers/PlannedWrites.h"
#include "core/configure/writers/QueryText.h"
#include "core/configure/writers/UploadContext.h"
#include "core/configure/writers/UploadRun.h"
#include "core/configure/writers/WriterVerdict.h"
#include "cli/ProgressHandOver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <exception>
#include <functional>
#include <memory>

namespace {

// A dry run sends nothing to wait for: its pauses pass at once.
class NoWaitClock : public Clock
{
public:
    qint64 NowMs() const override { return now_; }
    // Moving now_ forward lets code that waits for a deadline by NowMs() reach it without any real
    // time passing.
    void SleepMs(int ms) override { now_ += ms; }

private:
    qint64 now_ = 0;
};

// Adds up the pauses the writer asks for, so the report can tell them from the time the writing took.
class CountingClock : public Clock
{
public:
    explicit CountingClock(Clock& inner)
        : inner_(inner)
    {
    }
    qint64 NowMs() const override { return inner_.NowMs(); }
    void SleepMs(int ms) override
    {
        // Once interrupted, a pause is neither counted nor slept. One that has begun is counted at
        // full length beforehand, even if it is then cut short.
        if (interrupted_)
            return;
        pausedMs += ms;
        inner_.SleepMs(ms);
    }
    void Interrupt() override
    {
        // The inner clock is the one that may be asleep at this moment, so the interrupt has to
        // reach it too.
        Clock::Interrupt();
        inner_.Interrupt();
    }
    qint64 pausedMs = 0;

private:
    Clock& inner_;
};

QJsonArray WritesJson(const PlannedWrites& planned)
{
    QJsonArray writes;
    for (const auto& w : planned.Writes()) {
        QJsonArray fields;
        PlannedWrites one;
        one.Post(w.url, w.fields);
        const QStringList lines = one.Lines();
        for (qsizetype i = 1; i < lines.size(); ++i)
            fields.append(lines.at(i).trimmed());
        writes.append(QJsonObject{{QStringLiteral("method"), w.method},
                                  {QStringLiteral("url"), QueryText::MaskSecrets(w.url, QStringLiteral("***"))},
                                  {QStringLiteral("fields"), fields}});
    }
    return writes;
}

// The run's result in words; the JSON keeps the documented English value.
QString ResultText(const QString& result)
{
    if (result == QLatin1String("written"))
        return QStringLiteral("настройки записаны");
    if (result == QLatin1String("planned"))
        return QStringLiteral("записи показаны, ничего не отправлено");
    if (result == QLatin1String("nothing to write"))
        return QStringLiteral("записывать нечего");
    if (result == QLatin1String("interrupted"))
        return QStringLiteral("прервано");
    return QStringLiteral("не удалось");
}

// The reboot wait after the writer, in ticks of a second until the terminal answers again or the run is
// told to end; the time it took.
qint64 WaitForReboot(Clock& clock, const std::function<bool()>& interrupted, ProgressHandOver& progress)
{
    RebootWait wait;
    progress.SetStage(StatusRowCaption(StatusRow::Reboot));
    progress.StartWait(QStringLiteral("Ожидание перезагрузки терминала"), RebootWait::Maximum + 1);
    // Each tick ends on its own deadline from the start: the wait lasts its ticks, not its ticks plus
    // every tick's own delay.
    const qint64 start = clock.NowMs();
    qint64 ticks = 0;
    do {
        ++ticks;
        clock.SleepMs(int(qMax<qint64>(0, start + ticks * 1000 - clock.NowMs())));
        progress.SetSecondsLeft(int(qMax<qint64>(0, RebootWait::Maximum + 1 - ticks)));
    } while (!interrupted() && !wait.Tick());
    return ticks * 1000;
}

// Each area's outcome and the steps, as "Areas" and "Steps" of the report and as lines for a person.
void AddAreas(const UploadSteps& steps, QJsonObject& report, QStringList& lines)
{
    QJsonObject areas;
    for (int i = 0; i < StatusRowCount; ++i) {
        const auto area = static_cast<StatusRow>(i);
        const UploadStep::Outcome outcome = steps.AreaOutcome(area);
        const QString reason = steps.AreaReason(area);
        QJsonObject o{{QStringLiteral("Outcome"), UploadAreaWord(outcome)}};
        if (!reason.isEmpty())
            o.insert(QStringLiteral("Reason"), reason);
        areas.insert(StatusRowKey(area), o);
        lines << StatusRowCaption(area) + QStringLiteral(": ") + UploadAreaText(outcome) +
                     (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'));
    }
    QJsonArray stepList;
    for (const UploadStep& s : steps.Steps())
        stepList.append(UploadStepJson(s));
    report.insert(QStringLiteral("Areas"), areas);
    report.insert(QStringLiteral("Steps"), stepList);
}

// Ctrl-C and SIGTERM: every pause and wait ends at once and no request goes out any more. With --adapter
// the guard tells us (and restores once the work has stopped), without it our own handlers do. A run that
// was stopped keeps no adapter change, even when the terminal had already taken the configuration.
class StopRequests
{
public:
    StopRequests(CliContext& c, Clock& clock, Session& session)
        : guard_(c.guard)
    {
        const auto stop = [&clock, &session] {
            session.ConfigSaved = false;
            clock.Interrupt();
        };
        if (guard_) {
            guard_->BeginOperation(stop);
            return;
        }
        signals_ = std::make_unique<TerminationSignals>();
        QObject::connect(signals_.get(), &TerminationSignals::Requested, [this, stop](int number) {
            signal_ = number;
            stop();
        });
    }
    ~StopRequests()
    {
        if (guard_)
            guard_->EndOperation();
    }
    bool Interrupted() const { return guard_ ? guard_->EndRequested() : signal_ != 0; }
    int Signal() const { return guard_ ? guard_->EndSignal() : signal_; }

private:
    SessionGuard* guard_;
    std::unique_ptr<TerminationSignals> signals_;
    int signal_ = 0;
};

// The verb's one outcome: the close sequence first (the adapter's fate is part of it), then the report
// printed and handed over.
int Finish(CliContext& c, QJsonObject& report, bool saved, int status, const QString& result,
           const QString& error)
{
    // A second run of the close sequence does nothing.
    if (c.guard && !c.guard->EndRequested()) {
        c.guard->EndOperation();
        c.guard->Close();
    }
    report.insert(QStringLiteral("Result"), result);
    report.insert(QStringLiteral("ConfigSaved"), saved);
    if (!error.isEmpty())
        report.insert(QStringLiteral("Error"), error);
    if (!c.adapterOutcome.isEmpty())
        report.insert(QStringLiteral("Adapter"), c.adapterOutcome);
    const QStringList lines = report.take(QStringLiteral("Lines")).toVariant().toStringList();
    if (c.json) {
        Verb::PrintJson(c, report);
        return status;
    }
    Verb::HandOver(report);
    for (const QString& line : lines)
        c.out << PrintableText::Escape(line) << "\n";
    c.out << (saved ? "Терминал принял настройки." : "Терминал настройки не принял.") << "\n";
    c.out << "Итог: " << ResultText(result) << Qt::endl;
    if (!error.isEmpty())
        c.err << "kmctl configure: " << PrintableText::Lines(error) << Qt::endl;
    c.reported = true;
    return status;
}

int StatusOf(const WriterVerdict& verdict)
{
    switch (verdict.result) {
    case WriterVerdict::Result::Failed:
        return ExitStatus::Failed;
    case WriterVerdict::Result::NothingToWrite:
        return ExitStatus::NothingToDo;
    case WriterVerdict::Result::Stopped:
        return ExitStatus::Interrupted;
    case WriterVerdict::Result::Written:
    case WriterVerdict::Result::Planned:
        break;
    }
    return ExitStatus::Done;
}

} // namespace

QList<QCommandLineOption> ConfigureVerb::Options() const
{
    return VerbOptions::Terminal() +
           QList<QCommandLineOption>{
               VerbOptions::Adapter(),
               {QStringLiteral("choices"),
                QStringLiteral("Файл настроек (строки Ключ=Значение, см. kmctl choices). Настройка, ни одного "
                               "ключа которой нет в файле, остаётся такой, какая она в терминале."),
                QStringLiteral("FILE")},
               {QStringLiteral("dry-run"),
                QStringLiteral("Отправлять только чтения и вывести записи, которые были бы отправлены. Ничего "
                               "не записывается, сетевой карте всегда возвращаются прежние настройки.")},
               {QStringLiteral("accept-model"),
                QStringLiteral("Настраивать терминал как --type, даже если его модель называет другой тип "
                               "(без этого такой терминал отклоняется с кодом завершения 1).")},
               {QStringLiteral("budget"),
                QStringLiteral("Сколько секунд всего может длиться запись настроек, с запросами и паузами (по "
                               "умолчанию KM_CONFIGURE_BUDGET, иначе 180); после этого запись останавливается и запуск "
                               "не удаётся. У определения перед ней свой предел (KM_IDENTIFY_BUDGET, иначе 90); "
                               "ожидание перезагрузки после неё — 91 с."),
                QStringLiteral("S")}};
}

QString ConfigureVerb::OutputHelp() const
{
    return QStringLiteral(
        "  Без --json каждый шаг выводится, когда он закончен (\"настройка: запрос: итог (причина)\"), затем\n"
        "  по строке на настройку и строка о том, приняты ли настройки; с --json — один объект при любом исходе:\n"
        "  Result       \"written\", \"planned\" (пробный запуск), \"nothing to write\", \"failed\" или\n"
        "               \"interrupted\"\n"
        "  Error        что не удалось (только если что-то не удалось)\n"
        "  Warnings     [текст]: модель терминала называет другой тип, чем --type (только тогда)\n"
        "  ConfigSaved  терминал принял настройки (все записи какой-либо настройки прошли)\n"
        "  Adapter      с --adapter: \"kept\" (настройки записаны), \"restored\" или \"not restored\"\n"
        "  Areas        Ports, Internet, FileSharing, Phones, WiFi, Apply, Reboot: {Outcome: \"ok\", \"failed\",\n"
        "               \"skipped\" или \"planned\", Reason, если не ok}\n"
        "  Steps        каждый шаг по порядку: {Area, Request (\"GET /путь\", без запроса), Outcome (\"done\",\n"
        "               \"failed\", \"skipped\", \"planned\"), Reason}\n"
        "  Writes       пробный запуск: записи, которые были бы отправлены, секреты как ***\n"
        "  PausedMs     паузы, которые сделала запись, во времени программы\n"
        "  Debug        внутренние сведения для диагностики (класс записи, строки, как их рисует мастер);\n"
        "               не постоянны\n"
        "  Отклонённый файл настроек даёт {Error, Problems: [\"файл:строка: причина\", ...]} до любых изменений.\n");
}

int ConfigureVerb::Prepare(CliContext& c)
{
    if (c.session.DevType.isEmpty() || !c.parser.isSet(QStringLiteral("choices")))
        return Fail(c, ExitStatus::Refused, QStringLiteral("нужны параметры --type и --choices"));
    budgetMs_ = c.session.settings.configureBudgetMs;
    if (c.parser.isSet(QStringLiteral("budget"))) {
        bool ok = false;
        const double seconds = c.parser.value(QStringLiteral("budget")).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 24 * 3600)
            return Fail(c, ExitStatus::Refused, QStringLiteral("для --budget нужно число секунд больше 0"));
        budgetMs_ = qMax(1, int(seconds * 1000));
    }
    ChoicesFile file = ChoicesFile::Read(c.parser.value(QStringLiteral("choices")));
    // Everything that needs no answer from the terminal is refused before any adapter moves.
    const QList<ChoicesProblem> problems = file.Ok() ? file.CheckForType(c.session.DevType).errors : file.Errors();
    if (!problems.isEmpty()) {
        QJsonArray texts;
        for (const ChoicesProblem& p : problems) {
            c.err << PrintableText::Lines(p.Text()) << Qt::endl;
            texts.append(p.Text());
        }
        const QJsonObject refusal{{QStringLiteral("Error"), problems.first().Text()}, {QStringLiteral("Problems"), texts}};
        if (c.json)
            PrintJson(c, refusal);
        else
            HandOver(refusal);
        return ExitStatus::Refused;
    }
    choices_ = std::move(file);
    return -1;
}

namespace {

// The choices put into the identified terminal's record, their warnings said. False when the file does not
// fit the terminal: its problems said and in the report, the first in `error`.
bool ApplyChoices(CliContext& c, const ChoicesFile& choices, Session& session, QJsonObject& report, QString& error)
{
    const ChoicesFile::Outcome applied = choices.ApplyTo(*session.Device, session.DevType);
    for (const ChoicesProblem& p : applied.warnings)
        c.err << PrintableText::Lines(p.Text()) << Qt::endl;
    if (applied.Ok())
        return true;
    QJsonArray texts;
    for (const ChoicesProblem& p : applied.errors) {
        c.err << PrintableText::Lines(p.Text()) << Qt::endl;
        texts.append(p.Text());
    }
    report.insert(QStringLiteral("Problems"), texts);
    error = applied.errors.first().Text();
    return false;
}

// The writer's sequence with a bound of its own: a terminal that answers each request just inside the
// request's time-out would otherwise keep the run going for as many minutes as it has requests. The error
// that ended it early, if one did.
QString RunWriter(UploadContext& upload, CurlWebClient& web, int budgetMs, QString& writer)
{
    QString error;
    web.SetBudget(budgetMs);
    try {
        writer = UploadRun::Run(upload);
        if (writer.isEmpty())
            error = QStringLiteral("для типа терминала %1 нет подходящей записи настроек").arg(upload.session.DevType);
    } catch (const BudgetExceeded&) {
        error =
            QStringLiteral("запись остановлена: она длилась дольше отведённых %1 с (--budget)").arg(budgetMs / 1000.0);
    } catch (const OperationCancelled&) {
    } catch (const std::exception& e) {
        // The sequence ends where it stood.
        error = QStringLiteral("запись остановлена: ") + ExceptionText(e);
    }
    web.SetBudget(0);
    return error;
}

} // namespace

int ConfigureVerb::Run(CliContext& c)
{
    Session& session = c.session;
    const ChoicesFile& choices = *choices_;
    const bool dryRun = c.parser.isSet(QStringLiteral("dry-run"));
    const int budgetMs = budgetMs_;

    NoWaitClock noWait;
    Clock& realClock = dryRun ? static_cast<Clock&>(noWait) : static_cast<Clock&>(ProgramClock());
    CountingClock clock(realClock);

    StopRequests stops(c, clock, session);
    const auto interrupted = [&stops] { return stops.Interrupted(); };

    QJsonObject report{{QStringLiteral("DevType"), session.DevType}, {QStringLiteral("DryRun"), dryRun}};
    const auto finish = [&](int status, const QString& result, const QString& error) {
        return Finish(c, report, session.ConfigSaved, status, result, error);
    };
    const auto stopped = [&] {
        return finish(ExitStatus::Interrupted, WriterVerdict{WriterVerdict::Result::Stopped, {}}.Word(),
                      QStringLiteral("прервано сигналом %1; после него ничего не отправлено").arg(stops.Signal()));
    };

    // Page 5 as the configuration road enters it.
    SessionWizardHost host(session);
    CurlWebClient web(session);
    web.abandon = interrupted;
    KeepingDialogs dialogs(&c.dialogs);
    Page5Visit visit(session, web, dialogs, host);
    // Identification keeps its own budget (KM_IDENTIFY_BUDGET) and says when it ran out.
    try {
        visit.Identify();
    } catch (const OperationCancelled&) {
    }
    if (interrupted()) {
        web.Disconnect();
        return stopped();
    }
    const QStringList warnings = IdentifyVerb::Warnings(session, visit.Result());
    for (const QString& w : warnings)
        c.err << "kmctl configure: " << TerminalText(w) << Qt::endl;
    if (!warnings.isEmpty())
        report.insert(QStringLiteral("Warnings"), QJsonArray::fromStringList(warnings));
    if (!visit.Identified()) {
        web.Disconnect();
        return finish(ExitStatus::Failed, QStringLiteral("failed"),
                      dialogs.HasError() ? QStringLiteral("терминал не определён: ") + dialogs.ErrorLine()
                                         : QStringLiteral("терминал не определён"));
    }
    // Another type's writer sends requests this terminal reads otherwise: nothing goes out unless told.
    if (!visit.Result().looksLike.isEmpty() && !c.parser.isSet(QStringLiteral("accept-model"))) {
        web.Disconnect();
        return finish(ExitStatus::Failed, QStringLiteral("failed"),
                      QStringLiteral("терминал похож на %1, а не на %2; ничего не записано (с --accept-model "
                                     "он будет настроен как %2)")
                          .arg(visit.Result().looksLike, session.DevType));
    }
    QString refused;
    if (!ApplyChoices(c, choices, session, report, refused)) {
        web.Disconnect();
        return finish(ExitStatus::Refused, QStringLiteral("failed"), refused);
    }
    ChoiceAreas::DropUngivenRules(*session.Device, choices);

    ConsoleRows rows(nullptr);
    PlannedWrites planned;
    UploadContext upload{session, web, dialogs, host, rows, clock, dryRun ? &planned : nullptr};
    upload.leftOut = ChoiceAreas::LeftOut(choices);
    if (!c.json)
        upload.steps.onStep = [&c](const UploadStep& s) {
            c.out << PrintableText::Escape(UploadStepLine(s)) << Qt::endl;
        };
    ProgressHandOver progress(QStringLiteral("configure"));
    progress.FollowSteps(upload.steps);
    QString writer;
    const QString error = RunWriter(upload, web, budgetMs, writer);
    if (rows.rebootWaitStarted && !dryRun && error.isEmpty() && !interrupted()) {
        clock.pausedMs += WaitForReboot(realClock, interrupted, progress);
        if (!interrupted())
            rows.MarkRow(StatusRow::Reboot, true);
    }
    web.Disconnect();

    const UploadSteps& steps = upload.steps;
    QStringList lines;
    AddAreas(steps, report, lines);
    report.insert(QStringLiteral("PausedMs"), clock.pausedMs);
    report.insert(QStringLiteral("Debug"),
                  QJsonObject{{QStringLiteral("Writer"), writer}, {QStringLiteral("Rows"), rows.Json()}});
    if (dryRun) {
        report.insert(QStringLiteral("Writes"), WritesJson(planned));
        lines = planned.Lines() + lines;
    }
    report.insert(QStringLiteral("Lines"), QJsonArray::fromStringList(lines));

    if (interrupted())
        return stopped();
    const WriterVerdict verdict = WriterVerdict::Of(steps, session.ConfigSaved, dryRun, false, error);
    return finish(StatusOf(verdict), verdict.Word(), verdict.error);
}
