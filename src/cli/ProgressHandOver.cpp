#include "cli/ProgressHandOver.h"

#include "platform/ProgressFile.h"
#include "core/configure/writers/StatusRowSink.h"
#include "core/configure/writers/UploadSteps.h"

ProgressHandOver::ProgressHandOver(const QString& step)
{
    now_.step = step;
    const QString path = qEnvironmentVariable(Variable);
    if (!path.isEmpty())
        file_ = ProgressFile::OpenToAppend(path);
}

ProgressHandOver::~ProgressHandOver() = default;

void ProgressHandOver::SetStage(const QString& stage)
{
    if (stage != now_.stage) {
        // A new stage starts without the last one's status, percentage or countdown.
        now_.status.clear();
        now_.percent = -1;
        now_.secondsLeft = -1;
    }
    now_.stage = stage;
    Send();
}

void ProgressHandOver::SetStatus(const QString& status)
{
    now_.status = status;
    Send();
}

void ProgressHandOver::SetPercent(int percent)
{
    now_.percent = percent < 0 ? -1 : qMin(percent, 100);
    Send();
}

void ProgressHandOver::SetSecondsLeft(int seconds)
{
    now_.secondsLeft = seconds < 0 ? -1 : seconds;
    Send();
}

void ProgressHandOver::StartWait(const QString& status, int seconds)
{
    now_.status = status;
    now_.secondsLeft = seconds < 0 ? -1 : seconds;
    Send();
}

void ProgressHandOver::FollowSteps(UploadSteps& steps)
{
    if (!file_)
        return;
    auto before = std::move(steps.onStep);
    steps.onStep = [this, before](const UploadStep& s) {
        if (before)
            before(s);
        SetStage(StatusRowCaption(s.area));
    };
}

void ProgressHandOver::Send()
{
    if (!file_ || now_ == sent_)
        return;
    sent_ = now_;
    // Texts cut to what the reader takes; a write that fails costs the reader one report, not the verb.
    BenchProgress p = now_;
    p.stage = p.stage.left(BenchProgress::kMaxText);
    p.status = p.status.left(BenchProgress::kMaxText);
    file_->Append(p.ToLine());
}
