#include "core/bench/ProvisionRun.h"

#include "core/bench/BenchReport.h"
#include "core/bench/BenchSteps.h"
#include "core/session/TerminalType.h"
#include "core/configure/writers/WriterVerdict.h"
#include "core/bench/BenchProgress.h"

#include <QJsonArray>

namespace {

using Step = ProvisionRecord::Step;

// 128 + signal: the verb was told to end, or ended by the signal itself before it could take it. Either
// way the terminal's work was interrupted, not failed.
bool Interrupted(int status)
{
    return status > 128 && status <= 128 + 64;
}

QString EndedWith(const QString& verb, int status)
{
    return status < 0 ? QStringLiteral("kmctl %1 did not end normally").arg(verb)
                      : QStringLiteral("kmctl %1 ended with %2").arg(verb).arg(status);
}

} // namespace

ProvisionRun::ProvisionRun(Settings settings, BenchSteps& steps, BenchReport& report)
    : s_(std::move(settings))
    , steps_(steps)
    , report_(report)
{
    steps_.onProgress = [this](const BenchProgress& progress) { report_.StepProgress(progress); };
}

ProvisionRun::~ProvisionRun()
{
    steps_.onProgress = nullptr;
}

bool ProvisionRun::SameTerminal(const ProvisionRecord& a, const ProvisionRecord& b)
{
    if (a.serial.isEmpty() && a.mac.isEmpty())
        return false;
    return a.serial == b.serial && a.mac.compare(b.mac, Qt::CaseInsensitive) == 0;
}

void ProvisionRun::TakeConfigure(const QJsonObject& outcome, int status, bool stopping, ProvisionRecord& record)
{
    // Counted per step by configure itself, not read off the rows the wizard would draw.
    const QJsonObject areas = outcome.value(QStringLiteral("Areas")).toObject();
    record.rows = QJsonObject();
    for (auto it = areas.begin(); it != areas.end(); ++it)
        record.rows.insert(it.key(), it.value().toObject().value(QStringLiteral("Outcome")));
    record.writes = outcome.value(QStringLiteral("Steps")).toArray();
    record.configSaved = outcome.value(QStringLiteral("ConfigSaved")).toBool();
    record.waitedMs += qint64(outcome.value(QStringLiteral("PausedMs")).toDouble());

    WriterVerdict verdict;
    verdict.result = WriterVerdict::FromWord(outcome.value(QStringLiteral("Result")).toString());
    verdict.error = outcome.value(QStringLiteral("Error")).toString();
    // A verdict the exit status does not bear out is no verdict (a verb that died after handing over).
    const bool borne = (status == 0) == (verdict.result == WriterVerdict::Result::Written ||
                                         verdict.result == WriterVerdict::Result::Planned);
    if ((!borne || outcome.isEmpty()) && !Interrupted(status)) {
        verdict.result = WriterVerdict::Result::Failed;
        if (verdict.error.isEmpty())
            verdict.error = EndedWith(QStringLiteral("configure"), status);
    }
    if (stopping || Interrupted(status))
        verdict.result = WriterVerdict::Result::Stopped;
    record.TakeVerdict(verdict);
}

ProvisionRun::End ProvisionRun::Run()
{
    bool anyFailed = false;
    bool interrupted = false;
    while (!steps_.Stopping()) {
        if (!steps_.WaitForArrival())
            break;
        ProvisionRecord record;
        const Look look = ProvisionOne(record);
        if (look == Look::Same)
            report_.SameTerminal(record);
        if (look != Look::Unrecorded) {
            record.ended = now();
            const bool kept = report_.TerminalEnded(record);
            anyFailed = anyFailed || !kept ||
                        (record.outcome == ProvisionRecord::Outcome::Failed && look != Look::Same);
            interrupted = interrupted || record.outcome == ProvisionRecord::Outcome::Interrupted;
        }
        if (!s_.loop || interrupted || steps_.Stopping())
            break;
        report_.WaitingForDeparture();
        if (!steps_.WaitForDeparture())
            break;
    }
    if (interrupted || steps_.Stopping())
        return End::Stopped;
    return anyFailed ? End::SomeFailed : End::AllProvisioned;
}

ProvisionRun::Look ProvisionRun::ProvisionOne(ProvisionRecord& rec)
{
    rec.adapter = s_.adapter;
    rec.type = s_.type;
    rec.version = s_.version;
    rec.started = now();

    report_.StepStarted(QStringLiteral("identify"));
    const BenchSteps::Identified found = steps_.Identify(rec);
    rec.firmwareAfter = rec.firmwareBefore;
    // The terminal provisioned last, back after its reboot, is not provisioned twice; it is not recorded
    // again when the run ends while it is looked at.
    if (s_.loop && last_ && SameTerminal(rec, *last_)) {
        if (steps_.Stopping())
            return Look::Unrecorded;
        rec.steps << Step{QStringLiteral("identify"), QStringLiteral("done"), QString()};
        rec.outcome = ProvisionRecord::Outcome::Skipped;
        rec.error = QStringLiteral("the terminal provisioned last, back on the cable");
        return Look::Same;
    }
    if (steps_.Stopping()) {
        rec.outcome = ProvisionRecord::Outcome::Interrupted;
        return Look::Recorded;
    }
    if (!found.found) {
        rec.steps << Step{QStringLiteral("identify"), QStringLiteral("failed"), found.error};
        rec.error = found.error;
        rec.outcome = ProvisionRecord::Outcome::Failed;
        return Look::Recorded;
    }
    rec.steps << Step{QStringLiteral("identify"), QStringLiteral("done"), QString()};
    last_ = rec;

    if (s_.update && !Update(rec, found.updateOffered))
        return Look::Recorded;
    Configure(rec);
    return Look::Recorded;
}

bool ProvisionRun::Update(ProvisionRecord& rec, bool offered)
{
    if (!IsUpdateType(s_.type)) {
        rec.steps << Step{QStringLiteral("update"), QStringLiteral("skipped"), QStringLiteral("the type is not updated")};
        return true;
    }
    if (!offered) {
        rec.steps << Step{QStringLiteral("update"), QStringLiteral("skipped"), QStringLiteral("not needed")};
        return true;
    }
    report_.StepStarted(QStringLiteral("update"));
    const BenchSteps::VerbEnd end = steps_.Update();
    const QString result = end.outcome.value(QStringLiteral("Result")).toString();
    if (steps_.Stopping() || Interrupted(end.status)) {
        const QString why = end.outcome.value(QStringLiteral("Error")).toString();
        rec.steps << Step{QStringLiteral("update"), QStringLiteral("failed"), why};
        rec.error = why.isEmpty() ? QStringLiteral("the program was ended during the update") : why;
        rec.outcome = ProvisionRecord::Outcome::Interrupted;
        return false;
    }
    if (end.status == 0 && result == QLatin1String("updated")) {
        rec.steps << Step{QStringLiteral("update"), QStringLiteral("done"), QString()};
        rec.firmwareAfter = end.outcome.value(QStringLiteral("FwAfter")).toString();
        return true;
    }
    if (end.status == 3 && result == QLatin1String("not needed")) {
        // The decision the verb took on its own look at the terminal.
        rec.steps << Step{QStringLiteral("update"), QStringLiteral("skipped"), QStringLiteral("not needed")};
        return true;
    }
    QString why = end.outcome.value(QStringLiteral("Error")).toString();
    if (why.isEmpty())
        why = EndedWith(QStringLiteral("update"), end.status);
    rec.steps << Step{QStringLiteral("update"), QStringLiteral("failed"), why};
    rec.error = why;
    rec.outcome = ProvisionRecord::Outcome::Failed;
    return false;
}

void ProvisionRun::Configure(ProvisionRecord& rec)
{
    report_.StepStarted(QStringLiteral("configure"));
    const BenchSteps::VerbEnd end = steps_.Configure();
    TakeConfigure(end.outcome, end.status, steps_.Stopping(), rec);
}
