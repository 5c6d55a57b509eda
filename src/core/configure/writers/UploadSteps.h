#pragma once

#include "core/configure/writers/StatusRowSink.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

// One step of a writer: one request of one area (or an area left alone), and how it ended. Steps are
// counted apart from the rows the page draws: a row's icon shows only what its last request gave.
struct UploadStep
{
    enum class Outcome {
        Done,    // the request went through
        Failed,  // the request failed, or was not sent because something it needs (a session key) was missing
        Skipped, // the area was left as the terminal has it
        Planned, // a dry run: the write would have been sent
    };
    StatusRow area = StatusRow::Ports;
    // "GET /path" or "POST /path"; the query is left out (it carries the user's secrets). Empty for an area
    // left alone.
    QString request;
    Outcome outcome = Outcome::Done;
    // Why the step failed or the area was left alone; empty when done or planned.
    QString reason;
};

// "done", "failed", "skipped", "planned": the words kmctl's JSON uses.
QString UploadOutcomeName(UploadStep::Outcome outcome);
// How an area's outcome is named in kmctl's JSON and the provisioning record: only an area whose writes all
// went through is "ok"; otherwise the step's word.
QString UploadAreaWord(UploadStep::Outcome outcome);
// The same outcomes in words, for a person: a step's ("выполнено", ...) and an area's ("готово", ...).
QString UploadOutcomeText(UploadStep::Outcome outcome);
QString UploadAreaText(UploadStep::Outcome outcome);
// One step as kmctl's JSON and the provisioning record hold it: {Area, Request, Outcome, Reason when given}.
QJsonObject UploadStepJson(const UploadStep& step);
// "caption: request: outcome in words (reason)": how a step is told to a person.
QString UploadStepLine(const UploadStep& step);

// What one writer run did, step by step, in order. Filled by the writers; read by the front end when the
// run has ended (kmctl prints it, decides its exit status from it; the wizard keeps drawing its rows).
class UploadSteps
{
public:
    // Why an area was left alone.
    static const QString NotAllowedReason;  // the terminal's web account may not set it
    static const QString NotPresentReason;  // the terminal has no such function
    static const QString LeftOutReason;     // the choices give none of its keys
    static const QString NotWrittenReason;  // this terminal's writer has no such step
    static const QString NoRuleReason;      // port forwarding with no rule given

    void Done(StatusRow area, const QString& request) { Add({area, request, UploadStep::Outcome::Done, {}}); }
    void Planned(StatusRow area, const QString& request) { Add({area, request, UploadStep::Outcome::Planned, {}}); }
    void Failed(StatusRow area, const QString& request, const QString& reason)
    {
        Add({area, request, UploadStep::Outcome::Failed, reason});
    }
    void Skipped(StatusRow area, const QString& reason) { Add({area, QString(), UploadStep::Outcome::Skipped, reason}); }
    // The sequence ended early (an uncaught failure, or the run was told to stop): areas not reached yet
    // count as skipped for this reason.
    void Stopped(const QString& reason) { stopReason_ = reason; }

    const QList<UploadStep>& Steps() const { return steps_; }
    // An area failed when one of its requests failed; it was done when at least one went through and none
    // failed; planned likewise in a dry run; otherwise it was skipped.
    UploadStep::Outcome AreaOutcome(StatusRow area) const;
    // The first failure of a failed area, the reason of a skipped one; empty otherwise.
    QString AreaReason(StatusRow area) const;
    bool AnyFailed() const;
    // The terminal took the configuration: at least one settings area (not the apply or reboot step) was
    // done with every one of its requests.
    bool AnyAreaWritten() const;
    bool StoppedEarly() const { return !stopReason_.isEmpty(); }
    const QString& StopReason() const { return stopReason_; }

    // Told each step as it is recorded (kmctl prints the steps as they end).
    std::function<void(const UploadStep&)> onStep;

private:
    void Add(const UploadStep& step);

    QList<UploadStep> steps_;
    QString stopReason_;
};
