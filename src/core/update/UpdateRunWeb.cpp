// The KMA-RG's road to its console: telnet switched on through the web forms, then the 90 s wait for
// the reboot that follows.
#include "core/update/UpdateRun.h"

#include "core/Dialogs.h"
#include "core/KeepingDialogs.h"
#include "core/session/Session.h"
#include "core/session/WizardHost.h"
#include "core/update/TelnetEnabling.h"
#include "core/update/UpdateRunTexts.h"

using namespace UpdateRunTexts;

// What the enabling reports goes straight into the run.
class UpdateRun::EnablingView : public TelnetEnablingView
{
public:
    explicit EnablingView(UpdateRun& run)
        : run_(run)
    {
    }
    // Nothing more is shown once the run was stopped while the requests ran.
    void SetStatus(const QString& text) override
    {
        if (run_.state_ == State::EnablingTelnet)
            run_.Status(text);
    }
    void RebootAccepted() override { run_.Dispatch(Event::RebootAccepted); }

private:
    UpdateRun& run_;
};

void UpdateRun::AskEnabling(const Input&)
{
    ShowStep(Step::EnableTelnet);
    c_.webSteps.Post();
}

void UpdateRun::RunEnabling(const Input&)
{
    KeepingDialogs boxes(&c_.dialogs);
    EnablingView view(*this);
    const auto result = TelnetEnabling::EnableTelnetAndReboot(c_.session, c_.web, boxes, c_.host, view);
    Input end{Event::EnablingFailed};
    switch (result) {
    case TelnetEnabling::Result::RebootAccepted:
        end.event = Event::TelnetEnabled;
        break;
    case TelnetEnabling::Result::NothingPosted:
        // The terminal offers neither form: waiting would be for ever.
        end.event = Event::NoTelnetForm;
        end.caption = kTelnetCaption;
        end.text = QStringLiteral("На странице настроек терминала нет формы включения Telnet.\n"
                                  "Обновление ПО невозможно.");
        break;
    case TelnetEnabling::Result::NoReboot:
    case TelnetEnabling::Result::Stopped:
        // Its box has been shown; the terminal was not rebooted, so nothing follows.
        end.caption = boxes.errorCaption;
        end.text = boxes.errorText;
        break;
    }
    // A run stopped while the requests ran lets this end go.
    Dispatch(end);
}

void UpdateRun::EnablingEnded(const Input& in)
{
    CloseAll();
    if (in.event == Event::NoTelnetForm)
        c_.dialogs.ErrorBox(in.caption, in.text);
    c_.host.ShowBackButton(true);
    End(UpdateOutcome::Result::Failed, in.caption, in.text);
}

void UpdateRun::StartRebootWait(const Input&)
{
    ticks_ = 0;
    progressMax_ = kWebRebootTicks;
    ShowStep(Step::WebReboot);
    c_.view.SetProgressVisible(true);
    c_.view.SetProgress(progressMax_, 0);
    c_.view.SetTimeLeft(kWebRebootTicks);
    deadlines_.Set(Deadline::RebootTick, Now() + kTick);
}

void UpdateRun::RebootTick(const Input&)
{
    ++ticks_;
    c_.view.SetProgress(progressMax_, ticks_);
    if (ticks_ < kWebRebootTicks) {
        c_.view.SetTimeLeft(kWebRebootTicks - ticks_);
        deadlines_.Set(Deadline::RebootTick, Now() + kTick);
        return;
    }
    c_.view.SetTimeLeft(-1);
    Dispatch(Event::WaitOver);
}
