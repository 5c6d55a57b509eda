#include "update/UpdateRun.h"

#include "Clock.h"
#include "Dialogs.h"
#include "Texts.h"
#include "diag/Diag.h"
#include "session/Session.h"
#include "session/TerminalType.h"
#include "terminal/WizardHost.h"
#include "update/Packages.h"
#include "update/TelnetDialogue.h"
#include "update/UpdateRunTexts.h"

using namespace UpdateRunTexts;

UpdateRun::UpdateRun(UpdateContext context, std::function<void(const UpdateOutcome&)> finished)
    : c_(context)
    , finished_(std::move(finished))
    , tftp_(context.files, TftpServer::Options{false, Diag().LogEnabled})
    , record_(context.session.WorkDir)
{
}

UpdateRun::~UpdateRun()
{
    // A run dropped while it works leaves nothing behind.
    if (Running()) {
        finished_ = nullptr;
        Stop();
    }
    c_.timer.Cancel();
}

qint64 UpdateRun::Now() const
{
    return c_.clock.NowMs();
}

void UpdateRun::Status(const QString& text)
{
    stages_ << text;
    c_.view.SetStatus(text);
}

int UpdateRun::StepCount() const
{
    if (devType_ == DevTypes::KmaRgRevB)
        return resetWanted_ ? 4 : 3;
    return 5;
}

void UpdateRun::ShowStep(Step step)
{
    struct Row
    {
        Step step;
        int kmaRg, revB; // its number on each road, 0 where the road has no such step
        const char16_t* title;
    };
    static const Row rows[] = {
        {Step::EnableTelnet, 1, 0, u"Включение Telnet"},
        {Step::WebReboot, 2, 0, u"Перезагрузка устройства"},
        {Step::Connect, 3, 1, u"Подключение по Telnet"},
        {Step::Flash, 4, 2, u"Загрузка и запись ПО"},
        {Step::Restart, 5, 3, u"Перезапуск устройства"},
        {Step::Reset, 0, 4, u"Сброс параметров"},
    };
    for (const Row& row : rows) {
        const int number = devType_ == DevTypes::KmaRgRevB ? row.revB : row.kmaRg;
        if (row.step == step && number > 0)
            c_.view.SetStep(number, StepCount(), QString::fromUtf16(row.title));
    }
}

void UpdateRun::Rearm()
{
    const std::optional<qint64> next = state_ == State::Ended ? std::nullopt : deadlines_.Earliest();
    if (next)
        c_.timer.Arm(*next);
    else
        c_.timer.Cancel();
}

void UpdateRun::Start()
{
    if (Running())
        return;
    Session& s = c_.session;
    state_ = State::Idle;
    outcome_ = UpdateOutcome();
    stages_.clear();
    deadlines_.ClearAll();
    actions_.clear();
    pauseDone_ = false;
    flashCaption_.clear();
    flashText_.clear();
    failCaption_.clear();
    failText_.clear();
    rebootTicks_ = restartTicks_ = telnetAttempts_ = reconnects_ = 0;
    telnetOpen_ = connecting_ = tftpBound_ = false;
    served_.clear();
    tftp_.Reset();
    tftp_.SetClient(s.DevAddr); // read requests from the terminal only

    devType_ = s.DevType;
    fwMajorBefore_ = s.Device ? s.Device->FwMajor : 0;
    fwMinorBefore_ = s.Device ? s.Device->FwMinor : 0;
    resetWanted_ = devType_ == DevTypes::KmaRgRevB && fwMajorBefore_ <= 3 && fwMinorBefore_ < 10 && s.Device &&
                   s.Device->ResetToDefaults;
    // "Before" is the version identification showed, whole; the numbers only where no text was kept.
    if (versionBefore_.isEmpty() && s.Device)
        versionBefore_ = !s.Device->FwVersion.isEmpty() ? s.Device->FwVersion
                                                        : QStringLiteral("%1.%2").arg(fwMajorBefore_).arg(fwMinorBefore_);
    dialogue_ = TelnetDialogue::ForType(devType_, s.settings, s.Catalogue.KmaRevBEntry.FileName);
    if (!dialogue_) {
        const QString text = QStringLiteral("Обновление ПО устройств данного типа не поддерживается");
        c_.dialogs.Message(Texts::ProgramName, text, DialogSink::Icon::None);
        End(UpdateOutcome::Result::Failed, Texts::ProgramName, text);
        return;
    }

    c_.host.ShowNextButton(false);
    c_.host.ShowBackButton(false);
    state_ = State::WebReboot;
    // A package missing from the firmware folder is found before anything changes on the terminal.
    try {
        CheckPackages(devType_, s.Catalogue, s.FirmwareDir);
    } catch (const PackageError& e) {
        Fail(kUpdateError, e.Message());
        return;
    }

    if (devType_ == DevTypes::KmaRgRevB) {
        ShowStep(Step::Connect);
        Update();
        if (state_ == State::Ended)
            return;
        c_.view.SetProgress(progressMax_, 0);
        Status(QStringLiteral("Подключаемся по Telnet"));
        Rearm();
        return;
    }
    EnableTelnet();
}

void UpdateRun::Stop()
{
    if (!Running())
        return;
    CloseAll();
    DeleteFiles();
    End(UpdateOutcome::Result::Stopped);
}

void UpdateRun::OnTimer()
{
    // A web request inside a tick (the factory reset) lets the timer fire again: the outer call goes on
    // with whatever is due once the request has returned.
    if (handling_ > 0 || state_ == State::Ended)
        return;
    ++handling_;
    while (state_ != State::Ended) {
        const std::optional<Deadline> due = deadlines_.TakeDue(Now());
        if (!due)
            break;
        Handle(*due);
    }
    --handling_;
    Rearm();
}

void UpdateRun::Handle(Deadline due)
{
    switch (due) {
    case Deadline::RebootTick:
        RebootTick();
        break;
    case Deadline::TelnetRetry:
        OpenTelnet();
        break;
    case Deadline::Connect:
        // No answer at all counts like a refused connection.
        c_.telnet.Close();
        connecting_ = false;
        CountTelnetAttempt();
        break;
    case Deadline::Pause:
        pauseDone_ = true;
        RunActions();
        break;
    case Deadline::Retransmit: {
        TftpOutput out = tftp_.OnTimer(Now());
        ApplyTftp(out);
        break;
    }
    case Deadline::Watchdog:
        WatchdogTick();
        break;
    case Deadline::RestartTick:
        RestartTick();
        break;
    }
}

void UpdateRun::CloseAll()
{
    c_.telnet.Close();
    telnetOpen_ = connecting_ = false;
    tftp_.Stop();
    c_.udp.Close();
    tftpBound_ = false;
    deadlines_.ClearAll();
    actions_.clear();
    c_.timer.Cancel();
}

void UpdateRun::WriteFiles()
{
    const Session& s = c_.session;
    // Noted before they are written: a program killed from here on leaves a note for the next start.
    QStringList names;
    for (const PackageFile& p : PackagesOf(devType_, s.Catalogue))
        names << p.servedName;
    if (!record_.Hold(names))
        WriteLog(QStringLiteral("Не удалось записать список файлов обновления в рабочую папку"));
    WritePackages(devType_, s.Catalogue, s.FirmwareDir, s.WorkDir);
}

void UpdateRun::DeleteFiles()
{
    DeletePackages(devType_, c_.session.Catalogue, c_.session.WorkDir);
    record_.Release();
}

void UpdateRun::Fail(const QString& caption, const QString& text, const QString& pathBox)
{
    if (state_ == State::Ended)
        return;
    // Everything is released before the box: while it is open nothing of the update may still run.
    state_ = State::Ended;
    CloseAll();
    DeleteFiles();
    c_.view.SetTimeLeft(-1);
    c_.dialogs.ErrorBox(caption, text);
    if (!pathBox.isEmpty())
        c_.dialogs.Message(Texts::ProgramName, pathBox, DialogSink::Icon::None);
    End(UpdateOutcome::Result::Failed, caption, text);
}

void UpdateRun::End(UpdateOutcome::Result result, const QString& caption, const QString& text)
{
    state_ = State::Ended;
    CloseAll();
    outcome_ = UpdateOutcome{result, caption, text};
    // Last: the listener may let the run go (it must not delete it from inside this call).
    if (finished_)
        finished_(outcome_);
}
