#include "core/update/UpdateRun.h"

#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Texts.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/session/WizardHost.h"
#include "core/update/Packages.h"
#include "core/update/telnet/TelnetDialogue.h"
#include "core/update/UpdateRunTexts.h"

using namespace UpdateRunTexts;

// Every transition of the run. A row moves the run from `from` to `to` on `event` and then carries out
// its action; a row whose `to` is its `from` keeps the state. An action may feed further events (a wait
// that ran out, the reboot command sent) and may fail, which leads from any state to Ended. An event
// without a row for the state is let go: a stop after the end, a late socket report, a web step's end
// after a stop, a timer that fires while a web step is asked for or runs.
using S = UpdateRun::State;
using E = UpdateRun::Event;
constexpr UpdateRun::Transition UpdateRun::kTable[] = {
    // The start, again after an end.
    {S::Idle, E::Start, S::Idle, &UpdateRun::Begin},
    {S::Ended, E::Start, S::Idle, &UpdateRun::Begin},
    {S::Idle, E::OpenConsole, S::Telnet, &UpdateRun::OpenConsole},
    {S::Idle, E::EnableTelnet, S::EnableAsked, &UpdateRun::AskEnabling},

    // KMA-RG: telnet switched on through the web forms, then the reboot wait.
    {S::EnableAsked, E::WebStepDue, S::EnablingTelnet, &UpdateRun::RunEnabling},
    {S::EnablingTelnet, E::RebootAccepted, S::EnablingTelnet, &UpdateRun::StartRebootWait},
    {S::EnablingTelnet, E::TelnetEnabled, S::WebReboot, &UpdateRun::KeepWaiting},
    {S::EnablingTelnet, E::NoTelnetForm, S::Ended, &UpdateRun::EnablingEnded},
    {S::EnablingTelnet, E::EnablingFailed, S::Ended, &UpdateRun::EnablingEnded},
    {S::WebReboot, E::Timer, S::WebReboot, &UpdateRun::TakeDue},
    {S::WebReboot, E::RebootTick, S::WebReboot, &UpdateRun::RebootTick},
    {S::WebReboot, E::WaitOver, S::Telnet, &UpdateRun::OpenConsole},

    // The telnet stage: connection, dialogue, transfers, the bounds of each stage.
    {S::Telnet, E::Timer, S::Telnet, &UpdateRun::TakeDue},
    {S::Telnet, E::TelnetConnected, S::Telnet, &UpdateRun::Connected},
    {S::Telnet, E::TelnetData, S::Telnet, &UpdateRun::ConsoleData},
    {S::Telnet, E::TelnetError, S::Telnet, &UpdateRun::TelnetBroke},
    {S::Telnet, E::TelnetRetry, S::Telnet, &UpdateRun::RetryTelnet},
    {S::Telnet, E::ConnectTimeout, S::Telnet, &UpdateRun::ConnectTimedOut},
    {S::Telnet, E::Pause, S::Telnet, &UpdateRun::PauseOver},
    {S::Telnet, E::Datagram, S::Telnet, &UpdateRun::ServeDatagram},
    {S::Telnet, E::Retransmit, S::Telnet, &UpdateRun::Retransmit},
    {S::Telnet, E::Watchdog, S::Telnet, &UpdateRun::Stalled},
    {S::Telnet, E::RestartWait, S::Restart, &UpdateRun::StartRestartWait},

    // The restart wait; the dialogue's last actions (server and socket released) still run in it.
    {S::Restart, E::Timer, S::Restart, &UpdateRun::TakeDue},
    {S::Restart, E::TelnetData, S::Restart, &UpdateRun::ConsoleData},
    {S::Restart, E::Pause, S::Restart, &UpdateRun::PauseOver},
    {S::Restart, E::Datagram, S::Restart, &UpdateRun::ServeDatagram},
    {S::Restart, E::Retransmit, S::Restart, &UpdateRun::Retransmit},
    {S::Restart, E::RestartTick, S::Restart, &UpdateRun::RestartTick},
    {S::Restart, E::ResetDue, S::ResetAsked, &UpdateRun::AskReset},
    {S::Restart, E::WaitOver, S::Ended, &UpdateRun::FinishUpdate},

    // rev.B from old firmware: the factory reset and its own wait.
    {S::ResetAsked, E::WebStepDue, S::Resetting, &UpdateRun::RunReset},
    {S::Resetting, E::ResetEnded, S::ResetWait, &UpdateRun::KeepWaiting},
    {S::ResetWait, E::Timer, S::ResetWait, &UpdateRun::TakeDue},
    {S::ResetWait, E::RestartTick, S::ResetWait, &UpdateRun::RestartTick},
    {S::ResetWait, E::WaitOver, S::Ended, &UpdateRun::FinishUpdate},

    // A stop ends every state that runs.
    {S::EnableAsked, E::Stop, S::Ended, &UpdateRun::Halt},
    {S::EnablingTelnet, E::Stop, S::Ended, &UpdateRun::Halt},
    {S::WebReboot, E::Stop, S::Ended, &UpdateRun::Halt},
    {S::Telnet, E::Stop, S::Ended, &UpdateRun::Halt},
    {S::Restart, E::Stop, S::Ended, &UpdateRun::Halt},
    {S::ResetAsked, E::Stop, S::Ended, &UpdateRun::Halt},
    {S::Resetting, E::Stop, S::Ended, &UpdateRun::Halt},
    {S::ResetWait, E::Stop, S::Ended, &UpdateRun::Halt},
};

namespace {

// A state takes each event in one row at most: a second row would never be reached.
template <typename Row, std::size_t N>
constexpr bool OneRowEach(const Row (&rows)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (rows[i].from == rows[j].from && rows[i].event == rows[j].event)
                return false;
    return true;
}

} // namespace

const UpdateRun::Transition* UpdateRun::Find(State state, Event event)
{
    static_assert(OneRowEach(kTable), "two rows for one state and event");
    for (const Transition& t : kTable)
        if (t.from == state && t.event == event)
            return &t;
    return nullptr;
}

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

void UpdateRun::Start()
{
    Feed(Input{Event::Start});
}

void UpdateRun::Stop()
{
    Feed(Input{Event::Stop});
}

void UpdateRun::OnTelnetConnected()
{
    Feed(Input{Event::TelnetConnected});
}

void UpdateRun::OnTelnetData(const QByteArray& chunk)
{
    Input in{Event::TelnetData};
    in.bytes = chunk;
    Feed(in);
}

void UpdateRun::OnTelnetError(TelnetErrorKind kind, int code)
{
    Input in{Event::TelnetError};
    in.errorKind = kind;
    in.code = code;
    Feed(in);
}

void UpdateRun::OnDatagram(const QByteArray& bytes, const TftpPeer& peer)
{
    Input in{Event::Datagram};
    in.bytes = bytes;
    in.peer = peer;
    Feed(in);
}

void UpdateRun::OnTimer()
{
    Feed(Input{Event::Timer});
}

void UpdateRun::OnWebStep()
{
    Feed(Input{Event::WebStepDue});
}

void UpdateRun::Feed(const Input& in)
{
    Dispatch(in);
    Rearm();
}

void UpdateRun::Dispatch(const Input& in)
{
    const Transition* t = Find(state_, in.event);
    if (!t)
        return;
    if (t->to != t->from)
        Enter(t->to);
    (this->*t->action)(in);
}

void UpdateRun::Enter(State next)
{
    state_ = next;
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
    // Only states that take the timer arm it: while a web step is asked for or runs, the deadlines wait.
    const std::optional<qint64> next = Find(state_, Event::Timer) ? deadlines_.Earliest() : std::nullopt;
    if (next)
        c_.timer.Arm(*next);
    else
        c_.timer.Cancel();
}

void UpdateRun::TakeDue(const Input&)
{
    // Each deadline is an event of its own, in the state that the ones before it left.
    while (Find(state_, Event::Timer)) {
        const std::optional<Deadline> due = deadlines_.TakeDue(Now());
        if (!due)
            break;
        switch (*due) {
        case Deadline::RebootTick:
            Dispatch(Event::RebootTick);
            break;
        case Deadline::TelnetRetry:
            Dispatch(Event::TelnetRetry);
            break;
        case Deadline::Connect:
            Dispatch(Event::ConnectTimeout);
            break;
        case Deadline::Pause:
            Dispatch(Event::Pause);
            break;
        case Deadline::Retransmit:
            Dispatch(Event::Retransmit);
            break;
        case Deadline::Watchdog:
            Dispatch(Event::Watchdog);
            break;
        case Deadline::RestartTick:
            Dispatch(Event::RestartTick);
            break;
        }
    }
}

void UpdateRun::Begin(const Input&)
{
    Session& s = c_.session;
    outcome_ = UpdateOutcome();
    stages_.clear();
    deadlines_.ClearAll();
    actions_.clear();
    pauseDone_ = false;
    flashCaption_.clear();
    flashText_.clear();
    failCaption_.clear();
    failText_.clear();
    ticks_ = telnetAttempts_ = reconnects_ = 0;
    link_ = Link::Closed;
    tftpBound_ = false;
    served_.clear();
    tftp_.Reset();
    tftp_.SetClient(s.DevAddr); // read requests from the terminal only

    devType_ = s.DevType;
    const int fwMajorBefore = s.Device ? s.Device->FwMajor : 0;
    const int fwMinorBefore = s.Device ? s.Device->FwMinor : 0;
    resetWanted_ = devType_ == DevTypes::KmaRgRevB && fwMajorBefore <= 3 && fwMinorBefore < 10 && s.Device &&
                   s.Device->ResetToDefaults;
    // "Before" is the version identification showed, whole; the numbers only where no text was kept.
    if (versionBefore_.isEmpty() && s.Device)
        versionBefore_ = !s.Device->FwVersion.isEmpty() ? s.Device->FwVersion
                                                        : QStringLiteral("%1.%2").arg(fwMajorBefore).arg(fwMinorBefore);
    dialogue_ = TelnetDialogue::ForType(devType_, s.settings, s.Catalogue.KmaRevBEntry.FileName);
    if (!dialogue_) {
        const QString text = QStringLiteral("Обновление ПО устройств данного типа не поддерживается");
        c_.dialogs.Message(Texts::ProgramName, text, DialogSink::Icon::None);
        End(UpdateOutcome::Result::Failed, Texts::ProgramName, text);
        return;
    }

    c_.host.ShowNextButton(false);
    c_.host.ShowBackButton(false);
    // A package missing from the firmware folder is found before anything changes on the terminal.
    try {
        CheckPackages(devType_, s.Catalogue, s.FirmwareDir);
    } catch (const PackageError& e) {
        Fail(kUpdateError, e.Message());
        return;
    }
    Dispatch(devType_ == DevTypes::KmaRgRevB ? Event::OpenConsole : Event::EnableTelnet);
}

void UpdateRun::Halt(const Input&)
{
    CloseAll();
    DeleteFiles();
    End(UpdateOutcome::Result::Stopped);
}

void UpdateRun::KeepWaiting(const Input&)
{
    // The wait set up meanwhile goes on: its deadlines are taken again from here.
}

void UpdateRun::CloseAll()
{
    c_.telnet.Close();
    link_ = Link::Closed;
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
    Enter(State::Ended);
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
    Enter(State::Ended);
    CloseAll();
    outcome_ = UpdateOutcome{result, caption, text};
    // Last: the listener may let the run go (it must not delete it from inside this call).
    if (finished_)
        finished_(outcome_);
}
