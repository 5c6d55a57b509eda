#include "core/configure/writers/WriterVerdict.h"

#include "core/configure/writers/UploadSteps.h"

const QString WriterVerdict::NothingTakenText = QStringLiteral("the terminal took no setting");
const QString WriterVerdict::StoppedText = QStringLiteral("the program was ended during the configuration");

namespace {

bool AnySettingsAreaPlanned(const UploadSteps& steps)
{
    for (int i = 0; i < StatusRowCount; ++i) {
        const auto area = static_cast<StatusRow>(i);
        if (area == StatusRow::Apply || area == StatusRow::Reboot)
            continue;
        const UploadStep::Outcome o = steps.AreaOutcome(area);
        if (o == UploadStep::Outcome::Planned || o == UploadStep::Outcome::Done)
            return true;
    }
    return false;
}

QString FirstFailure(const UploadSteps& steps)
{
    for (const UploadStep& s : steps.Steps())
        if (s.outcome == UploadStep::Outcome::Failed)
            return UploadStepLine(s);
    return QString();
}

} // namespace

WriterVerdict WriterVerdict::Of(const UploadSteps& steps, bool saved, bool dryRun, bool stopped,
                                const QString& runError)
{
    WriterVerdict v;
    const QString failure = runError.isEmpty() ? FirstFailure(steps) : runError;
    if (stopped) {
        v.result = Result::Stopped;
        v.error = failure;
    } else if (!failure.isEmpty()) {
        v.result = Result::Failed;
        v.error = failure;
    } else if (dryRun ? !AnySettingsAreaPlanned(steps) : !saved) {
        v.result = Result::NothingToWrite;
    } else {
        v.result = dryRun ? Result::Planned : Result::Written;
    }
    return v;
}

QString WriterVerdict::Word() const
{
    switch (result) {
    case Result::Written:
        return QStringLiteral("written");
    case Result::Planned:
        return QStringLiteral("planned");
    case Result::NothingToWrite:
        return QStringLiteral("nothing to write");
    case Result::Stopped:
        return QStringLiteral("interrupted");
    case Result::Failed:
        break;
    }
    return QStringLiteral("failed");
}

WriterVerdict::Result WriterVerdict::FromWord(const QString& word)
{
    for (Result r : {Result::Written, Result::Planned, Result::NothingToWrite, Result::Stopped})
        if (WriterVerdict{r, {}}.Word() == word)
            return r;
    return Result::Failed;
}

QString WriterVerdict::StepOutcome() const
{
    return result == Result::Written || result == Result::Planned ? QStringLiteral("done") : QStringLiteral("failed");
}

QString WriterVerdict::RecordError() const
{
    switch (result) {
    case Result::Written:
    case Result::Planned:
        return QString();
    case Result::NothingToWrite:
        return NothingTakenText;
    case Result::Stopped:
        return error.isEmpty() ? StoppedText : error;
    case Result::Failed:
        break;
    }
    return error.isEmpty() ? QStringLiteral("the writing failed") : error;
}
