// The end of an update: the restart wait after the reboot command, the rev.B factory reset with its
// second wait where the crossing asked for it, and the navigation handed back.
#include "core/update/UpdateRun.h"

#include "core/Clock.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/session/WizardHost.h"
#include "core/update/RevBFactoryReset.h"

void UpdateRun::StartRestartWait(const Input&)
{
    ticks_ = 0;
    progressMax_ = kRestartTicks;
    ShowStep(Step::Restart);
    c_.view.SetProgress(progressMax_, 0);
    c_.view.SetTimeLeft(kRestartTicks);
    StopWatch();
    deadlines_.Clear(Deadline::Connect);
    deadlines_.Clear(Deadline::TelnetRetry);
    deadlines_.Set(Deadline::RestartTick, Now() + kTick);
}

void UpdateRun::RestartTick(const Input&)
{
    ++ticks_;
    c_.view.SetProgress(progressMax_, ticks_);
    if (ticks_ < kRestartTicks) {
        c_.view.SetTimeLeft(kRestartTicks - ticks_);
        deadlines_.Set(Deadline::RestartTick, Now() + kTick);
        return;
    }
    c_.view.SetTimeLeft(-1);
    if (!flashText_.isEmpty()) {
        // The terminal said its flash failed: it has rebooted, but not into a good new firmware.
        Fail(flashCaption_, flashText_);
        return;
    }
    Status(QStringLiteral("Устройство перезагружено"));
    // Only the first wait leads to the reset; the one after the reset ends the update.
    const bool reset = state_ == State::Restart && resetWanted_ && c_.session.Device;
    Dispatch(reset ? Event::ResetDue : Event::WaitOver);
}

void UpdateRun::AskReset(const Input&)
{
    ticks_ = 0;
    c_.session.Device->ResetToDefaults = false;
    ShowStep(Step::Reset);
    Status(QStringLiteral("Сброс параметров и перезагрузка. Ожидайте ..."));
    c_.view.SetProgress(progressMax_, 0);
    c_.view.SetProgressVisible(true);
    c_.view.SetTimeLeft(kRestartTicks);
    // Its first second counts from here; the ticks are taken once the reset's requests have returned.
    deadlines_.Set(Deadline::RestartTick, Now() + kTick);
    c_.webSteps.Post();
}

void UpdateRun::RunReset(const Input&)
{
    // A failure is told in its own box; the wait goes on either way.
    ResetRevBToDefaults(c_.session, c_.web, c_.dialogs);
    Dispatch(Event::ResetEnded);
}

void UpdateRun::FinishUpdate(const Input&)
{
    c_.host.ShowNextButton(true);
    c_.host.ShowBackButton(true);
    c_.host.SetNextLink(Pages::Identification, true, Pages::PortRoles);
    progressMax_ = 0;
    c_.view.SetProgress(0, 0);
    c_.view.SetProgressVisible(false);
    const FirmwareCatalogue& catalogue = c_.session.Catalogue;
    const CatalogueEntry& written = devType_ == DevTypes::KmaRgRevB ? catalogue.KmaRevBEntry : catalogue.KmaRgEntry;
    c_.view.SetVersions(versionBefore_, written.VersionText());
    End(UpdateOutcome::Result::Updated);
}
