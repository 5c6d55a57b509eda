// The end of an update: the restart wait after the reboot command, the rev.B factory reset with its
// second wait where the crossing asked for it, and the navigation handed back.
#include "update/UpdateRun.h"

#include "Clock.h"
#include "session/Pages.h"
#include "session/Session.h"
#include "session/TerminalType.h"
#include "terminal/WizardHost.h"
#include "update/RevBFactoryReset.h"

void UpdateRun::StartRestartWait()
{
    state_ = State::Restart;
    restartTicks_ = 0;
    progressMax_ = kRestartTicks;
    ShowStep(Step::Restart);
    c_.view.SetProgress(progressMax_, 0);
    c_.view.SetTimeLeft(kRestartTicks);
    StopWatch();
    deadlines_.Clear(Deadline::Connect);
    deadlines_.Clear(Deadline::TelnetRetry);
    deadlines_.Set(Deadline::RestartTick, Now() + kTick);
}

void UpdateRun::RestartTick()
{
    ++restartTicks_;
    c_.view.SetProgress(progressMax_, restartTicks_);
    if (restartTicks_ < kRestartTicks) {
        c_.view.SetTimeLeft(kRestartTicks - restartTicks_);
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
    TDevice* device = c_.session.Device.get();
    if (devType_ == DevTypes::KmaRgRevB && fwMajorBefore_ <= 3 && fwMinorBefore_ < 10 && device &&
        device->ResetToDefaults) {
        state_ = State::ResetWait;
        restartTicks_ = 0;
        device->ResetToDefaults = false;
        ShowStep(Step::Reset);
        Status(QStringLiteral("Сброс параметров и перезагрузка. Ожидайте ..."));
        c_.view.SetProgress(progressMax_, 0);
        c_.view.SetProgressVisible(true);
        c_.view.SetTimeLeft(kRestartTicks);
        deadlines_.Set(Deadline::RestartTick, Now() + kTick);
        ResetRevBToDefaults(c_.session, c_.web, c_.dialogs);
        return;
    }
    FinishUpdate();
}

void UpdateRun::FinishUpdate()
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
