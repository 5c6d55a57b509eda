// The KMA-RG's road to its console: telnet switched on through the web forms, then the 90 s wait for
// the reboot that follows.
#include "update/UpdateRun.h"

#include "Dialogs.h"
#include "KeepingDialogs.h"
#include "session/Session.h"
#include "terminal/WizardHost.h"
#include "update/TelnetEnabling.h"
#include "update/UpdateRunTexts.h"

using namespace UpdateRunTexts;

// What the enabling reports goes straight into the run.
class UpdateRun::EnablingView : public TelnetEnablingView
{
public:
    explicit EnablingView(UpdateRun& run)
        : run_(run)
    {
    }
    // Nothing more is shown or started once the run was stopped while the requests ran.
    void SetStatus(const QString& text) override
    {
        if (run_.state_ != State::Ended)
            run_.Status(text);
    }
    void RebootAccepted() override
    {
        if (run_.state_ != State::Ended)
            run_.RebootAccepted();
    }

private:
    UpdateRun& run_;
};

void UpdateRun::EnableTelnet()
{
    ShowStep(Step::EnableTelnet);
    KeepingDialogs boxes(&c_.dialogs);
    EnablingView view(*this);
    const auto result = TelnetEnabling::EnableTelnetAndReboot(c_.session, c_.web, boxes, c_.host, view);
    if (state_ == State::Ended) // the window was closed while the requests ran
        return;
    switch (result) {
    case TelnetEnabling::Result::RebootAccepted:
        break;
    case TelnetEnabling::Result::NothingPosted: {
        // The terminal offers neither form: waiting would be for ever.
        const QString text = QStringLiteral("На странице настроек терминала нет формы включения Telnet.\n"
                                            "Обновление ПО невозможно.");
        CloseAll();
        c_.dialogs.ErrorBox(kTelnetCaption, text);
        c_.host.ShowBackButton(true);
        End(UpdateOutcome::Result::Failed, kTelnetCaption, text);
        return;
    }
    case TelnetEnabling::Result::NoReboot:
    case TelnetEnabling::Result::Stopped:
        // Its box has been shown; the terminal was not rebooted, so nothing follows.
        CloseAll();
        c_.host.ShowBackButton(true);
        End(UpdateOutcome::Result::Failed, boxes.errorCaption, boxes.errorText);
        return;
    }
    Rearm();
}

void UpdateRun::RebootAccepted()
{
    state_ = State::WebReboot;
    rebootTicks_ = 0;
    progressMax_ = kWebRebootTicks;
    ShowStep(Step::WebReboot);
    c_.view.SetProgressVisible(true);
    c_.view.SetProgress(progressMax_, 0);
    c_.view.SetTimeLeft(kWebRebootTicks);
    deadlines_.Set(Deadline::RebootTick, Now() + kTick);
}

void UpdateRun::RebootTick()
{
    ++rebootTicks_;
    c_.view.SetProgress(progressMax_, rebootTicks_);
    if (rebootTicks_ < kWebRebootTicks) {
        c_.view.SetTimeLeft(kWebRebootTicks - rebootTicks_);
        deadlines_.Set(Deadline::RebootTick, Now() + kTick);
        return;
    }
    c_.view.SetTimeLeft(-1);
    ShowStep(Step::Connect);
    Update();
    if (state_ == State::Ended)
        return;
    c_.view.SetProgress(progressMax_, 0);
    Status(QStringLiteral("Подключаемся по Telnet"));
}
