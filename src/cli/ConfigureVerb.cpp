#include "ConfigureVerb.h"

#include "ConsoleRows.h"
#include "CurlWebClient.h"
#include "Dialogs.h"
#include "ProgramError.h"
#include "RealClock.h"
#include "TerminationSignals.h"
#include "VerbOptions.h"
#include "diag/PrintableText.h"
#include "session/Session.h"
#include "session/SessionGuard.h"
#include "terminal/Page5Visit.h"
#include "terminal/SessionWizardHost.h"
#include "upload/ChoiceAreas.h"
#include "upload/PlannedWrites.h"
#include "upload/QueryText.h"
#include "upload/UploadContext.h"
#include "upload/UploadRun.h"

#include <QJsonArray>
#include <QJsonObject>
#include <exception>
#include <memory>

namespace {

// A dry run sends nothing to wait for: its pauses pass at once.
class NoWaitClock : public Clock
{
public:
    qint64 NowMs() const override { return now_; }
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
        if (interrupted_)
            return;
        pausedMs += ms;
        inner_.SleepMs(ms);
    }
    void Interrupt() override
    {
        Clock::Interrupt();
        inner_.Interrupt();
    }
    qint64 pausedMs = 0;

private:
    Clock& inner_;
};

// The console's boxes, the last error box kept for the report.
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
            error = caption + QStringLiteral(": ") + text;
        console_.Message(caption, text, icon);
    }
    bool Question(const QString& caption, const QString& text, bool okCancel) override
    {
        return console_.Question(caption, text, okCancel);
    }
    QString error;

private:
    DialogSink& console_;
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

bool IsSettingsArea(StatusRow area)
{
    return area != StatusRow::Apply && area != StatusRow::Reboot;
}

} // namespace

QList<QCommandLineOption> ConfigureVerb::Options() const
{
    return VerbOptions::Terminal() +
           QList<QCommandLineOption>{
               VerbOptions::Adapter(),
               {QStringLiteral("choices"),
                QStringLiteral("The choices file (Key=Value lines, see kmctl choices). An area none of whose keys "
                               "the file gives is left as the terminal has it."),
                QStringLiteral("FILE")},
               {QStringLiteral("dry-run"),
                QStringLiteral("Send only the reads; print the writes that would be sent. Nothing is written, the "
                               "adapter is always restored.")}};
}

QString ConfigureVerb::OutputHelp() const
{
    return QStringLiteral(
        "  Without --json each step is printed as it ends (\"area: request: outcome (reason)\"), then one line\n"
        "  per area and \"ConfigSaved: yes|no\"; with --json one object on every outcome:\n"
        "  Result       \"written\", \"planned\" (dry run), \"nothing to write\", \"failed\" or \"interrupted\"\n"
        "  Error        what failed (present only when something did)\n"
        "  ConfigSaved  the terminal took the configuration (some area's writes all went through)\n"
        "  Adapter      with --adapter: \"kept\" (configuration written), \"restored\" or \"not restored\"\n"
        "  Areas        Ports, Internet, FileSharing, Phones, WiFi, Apply, Reboot: {Outcome: \"ok\", \"failed\",\n"
        "               \"skipped\" or \"planned\", Reason when not ok}\n"
        "  Steps        every step in order: {Area, Request (\"GET /path\", no query), Outcome (\"done\",\n"
        "               \"failed\", \"skipped\", \"planned\"), Reason}\n"
        "  Writes       dry run: the writes that would be sent, secrets as ***\n"
        "  PausedMs     the pauses the writer made, in program time\n"
        "  Debug        internals for diagnosis (writer class, the rows as the wizard draws them); not stable\n"
        "  A refused choices file gives {Error, Problems: [\"file:line: reason\", ...]} before anything moves.\n");
}

int ConfigureVerb::Prepare(CliContext& c)
{
    if (c.session.DevType.isEmpty() || !c.parser.isSet(QStringLiteral("choices")))
        return Fail(c, ExitStatus::Refused, QStringLiteral("--type and --choices are required"));
    ChoicesFile file = ChoicesFile::Read(c.parser.value(QStringLiteral("choices")));
    // Everything that needs no answer from the terminal is refused before any adapter moves.
    const QList<ChoicesProblem> problems = file.Ok() ? file.CheckForType(c.session.DevType).errors : file.Errors();
    if (!problems.isEmpty()) {
        QJsonArray texts;
        for (const ChoicesProblem& p : problems) {
            c.err << PrintableText::Lines(p.Text()) << Qt::endl;
            texts.append(p.Text());
        }
        if (c.json)
            PrintJson(c, QJsonObject{{QStringLiteral("Error"), problems.first().Text()},
                                     {QStringLiteral("Problems"), texts}});
        return ExitStatus::Refused;
    }
    choices_ = std::move(file);
    return -1;
}

int ConfigureVerb::Run(CliContext& c)
{
    Session& session = c.session;
    const ChoicesFile& choices = *choices_;
    const bool dryRun = c.parser.isSet(QStringLiteral("dry-run"));

    NoWaitClock noWait;
    Clock& realClock = dryRun ? static_cast<Clock&>(noWait) : static_cast<Clock&>(ProgramClock());
    CountingClock clock(realClock);

    // Ctrl-C and SIGTERM: every pause and wait ends at once and no request goes out any more. With --adapter
    // the guard tells us (and restores once the work has stopped), without it our own handlers do. A run that
    // was stopped keeps no adapter change, even when the terminal had already taken the configuration.
    int ownSignal = 0;
    const auto stop = [&clock, &session] {
        session.ConfigSaved = false;
        clock.Interrupt();
    };
    std::unique_ptr<TerminationSignals> signals;
    if (c.guard) {
        c.guard->BeginOperation(stop);
    } else {
        signals = std::make_unique<TerminationSignals>();
        QObject::connect(signals.get(), &TerminationSignals::Requested, [&ownSignal, stop](int number) {
            ownSignal = number;
            stop();
        });
    }
    struct OperationScope
    {
        SessionGuard* guard;
        ~OperationScope()
        {
            if (guard)
                guard->EndOperation();
        }
    } operationScope{c.guard};
    const auto interrupted = [&c, &ownSignal] { return c.guard ? c.guard->EndRequested() : ownSignal != 0; };

    QJsonObject report{{QStringLiteral("DevType"), session.DevType}, {QStringLiteral("DryRun"), dryRun}};
    const auto finish = [&](int status, const QString& result, const QString& error) {
        // The adapter's fate is part of the outcome: the close sequence runs now (a second run does nothing).
        if (c.guard && !c.guard->EndRequested()) {
            c.guard->EndOperation();
            c.guard->Close();
        }
        report.insert(QStringLiteral("Result"), result);
        report.insert(QStringLiteral("ConfigSaved"), session.ConfigSaved);
        if (!error.isEmpty())
            report.insert(QStringLiteral("Error"), error);
        if (!c.adapterOutcome.isEmpty())
            report.insert(QStringLiteral("Adapter"), c.adapterOutcome);
        const QStringList lines = report.take(QStringLiteral("Lines")).toVariant().toStringList();
        if (c.json) {
            PrintJson(c, report);
        } else {
            for (const QString& line : lines)
                c.out << PrintableText::Escape(line) << "\n";
            c.out << "ConfigSaved: " << (session.ConfigSaved ? "yes" : "no") << "\n";
            c.out << "Result: " << result << Qt::endl;
            if (!error.isEmpty())
                c.err << "kmctl configure: " << PrintableText::Lines(error) << Qt::endl;
            c.reported = true;
        }
        return status;
    };
    const auto stopped = [&] {
        const int number = c.guard ? c.guard->EndSignal() : ownSignal;
        return finish(ExitStatus::Interrupted, QStringLiteral("interrupted"),
                      QStringLiteral("interrupted by signal %1; nothing was sent after it").arg(number));
    };

    // Page 5 as the configuration road enters it.
    SessionWizardHost host(session);
    CurlWebClient web(session);
    web.abandon = interrupted;
    KeepingDialogs dialogs(c.dialogs);
    Page5Visit visit(session, web, dialogs, host);
    try {
        visit.Identify();
    } catch (const OperationCancelled&) {
    }
    if (interrupted()) {
        web.Disconnect();
        return stopped();
    }
    if (!visit.Identified()) {
        web.Disconnect();
        return finish(ExitStatus::Failed, QStringLiteral("failed"),
                      dialogs.error.isEmpty() ? QStringLiteral("the terminal was not identified")
                                              : QStringLiteral("the terminal was not identified: ") + dialogs.error);
    }
    const ChoicesFile::Outcome applied = choices.ApplyTo(*session.Device, session.DevType);
    for (const ChoicesProblem& p : applied.warnings)
        c.err << PrintableText::Lines(p.Text()) << Qt::endl;
    if (!applied.Ok()) {
        QJsonArray texts;
        for (const ChoicesProblem& p : applied.errors) {
            c.err << PrintableText::Lines(p.Text()) << Qt::endl;
            texts.append(p.Text());
        }
        web.Disconnect();
        report.insert(QStringLiteral("Problems"), texts);
        return finish(ExitStatus::Refused, QStringLiteral("failed"), applied.errors.first().Text());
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
    QString writer;
    QString error;
    try {
        writer = UploadRun::Run(upload);
        if (writer.isEmpty())
            error = QStringLiteral("no writer fits the terminal type %1").arg(session.DevType);
    } catch (const OperationCancelled&) {
    } catch (const std::exception& e) {
        // The sequence ends where it stood.
        error = QStringLiteral("the writing stopped: ") + ExceptionText(e);
    }
    if (rows.rebootWaitStarted && !dryRun && error.isEmpty() && !interrupted()) {
        RebootWait wait;
        // Each tick ends on its own deadline from the start: the wait lasts its ticks, not its ticks plus
        // every tick's own delay.
        const qint64 start = realClock.NowMs();
        qint64 ticks = 0;
        do {
            ++ticks;
            realClock.SleepMs(int(qMax<qint64>(0, start + ticks * 1000 - realClock.NowMs())));
        } while (!interrupted() && !wait.Tick());
        clock.pausedMs += ticks * 1000;
        if (!interrupted())
            rows.MarkRow(StatusRow::Reboot, true);
    }
    web.Disconnect();

    const UploadSteps& steps = upload.steps;
    QJsonObject areas;
    QStringList lines;
    bool anyWritten = false;
    for (int i = 0; i < StatusRowCount; ++i) {
        const auto area = static_cast<StatusRow>(i);
        const UploadStep::Outcome outcome = steps.AreaOutcome(area);
        const QString reason = steps.AreaReason(area);
        QJsonObject o{{QStringLiteral("Outcome"), UploadAreaWord(outcome)}};
        if (!reason.isEmpty())
            o.insert(QStringLiteral("Reason"), reason);
        areas.insert(StatusRowKey(area), o);
        lines << StatusRowCaption(area) + QStringLiteral(": ") + UploadAreaWord(outcome) +
                     (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'));
        anyWritten = anyWritten || (IsSettingsArea(area) && (outcome == UploadStep::Outcome::Done ||
                                                             outcome == UploadStep::Outcome::Planned));
    }
    QJsonArray stepList;
    for (const UploadStep& s : steps.Steps())
        stepList.append(UploadStepJson(s));
    report.insert(QStringLiteral("Areas"), areas);
    report.insert(QStringLiteral("Steps"), stepList);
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
    if (error.isEmpty())
        for (const UploadStep& s : steps.Steps())
            if (s.outcome == UploadStep::Outcome::Failed && error.isEmpty())
                error = UploadStepLine(s);
    if (!error.isEmpty())
        return finish(ExitStatus::Failed, QStringLiteral("failed"), error);
    if (!anyWritten)
        return finish(ExitStatus::NothingToDo, QStringLiteral("nothing to write"), QString());
    return finish(ExitStatus::Done, dryRun ? QStringLiteral("planned") : QStringLiteral("written"), QString());
}
