#include "update/UpdateRun.h"

#include "Clock.h"
#include "Dialogs.h"
#include "Texts.h"
#include "diag/Diag.h"
#include "session/Pages.h"
#include "session/Session.h"
#include "session/TerminalType.h"
#include "terminal/WizardHost.h"
#include "update/Packages.h"
#include "update/RevBFactoryReset.h"
#include "update/TelnetDialogue.h"
#include "update/TelnetEnabling.h"

namespace {

const QString kUpdateError = QStringLiteral("Ошибка обновления");
const QString kTelnetCaption = QStringLiteral("Ошибка подключения по Telnet");
const QString kTelnetText =
    QStringLiteral("Не удалось запустить telnet-клиент\nНеобходимо закрыть аналогичные программы");
const QString kStallText =
    QStringLiteral("Не удалось обновить устройсвто!\nПроверьте настройки сети и попробуйте снова.");

// The boxes of the enabling, passed on, the last error kept: a run that ends there ends with it.
class KeepingSink : public DialogSink
{
public:
    explicit KeepingSink(DialogSink& to)
        : to_(to)
    {
    }
    void Message(const QString& caption, const QString& text, Icon icon) override
    {
        if (icon == Icon::Error) {
            this->caption = caption;
            this->text = text;
        }
        to_.Message(caption, text, icon);
    }
    bool Question(const QString& caption, const QString& text, bool okCancel) override
    {
        return to_.Question(caption, text, okCancel);
    }
    QString caption, text;

private:
    DialogSink& to_;
};

} // namespace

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

UpdateRun::UpdateRun(UpdateContext context, std::function<void(const UpdateOutcome&)> finished)
    : c_(context)
    , finished_(std::move(finished))
    , files_(context.session.WorkDir)
    , tftp_(files_, TftpServer::Options{false, Diag().LogEnabled})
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
    held_.clear();
    pauseDone_ = false;
    flashCaption_.clear();
    flashText_.clear();
    failCaption_.clear();
    failText_.clear();
    rebootTicks_ = restartTicks_ = telnetAttempts_ = reconnects_ = 0;
    telnetOpen_ = connecting_ = tftpBound_ = false;
    activity_ = false;
    tftp_.Reset();
    tftp_.SetClient(s.DevAddr); // read requests from the terminal only

    devType_ = s.DevType;
    fwMajorBefore_ = s.Device ? s.Device->FwMajor : 0;
    fwMinorBefore_ = s.Device ? s.Device->FwMinor : 0;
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
        Update();
        if (state_ == State::Ended)
            return;
        c_.view.SetProgress(progressMax_, 0);
        Status(QStringLiteral("Подключаемся по Telnet"));
        Rearm();
        return;
    }

    KeepingSink boxes(c_.dialogs);
    EnablingView view(*this);
    const auto result = TelnetEnabling::EnableTelnetAndReboot(s, c_.web, boxes, c_.host, view);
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
        End(UpdateOutcome::Result::Failed, boxes.caption, boxes.text);
        return;
    }
    Rearm();
}

void UpdateRun::Stop()
{
    if (!Running())
        return;
    CloseAll();
    DeleteFiles();
    End(UpdateOutcome::Result::Stopped);
}

void UpdateRun::RebootAccepted()
{
    state_ = State::WebReboot;
    rebootTicks_ = 0;
    progressMax_ = kWebRebootTicks;
    c_.view.SetProgressVisible(true);
    c_.view.SetProgress(progressMax_, 0);
    deadlines_.Set(Deadline::RebootTick, Now() + kTick);
}

void UpdateRun::RebootTick()
{
    ++rebootTicks_;
    c_.view.SetProgress(progressMax_, rebootTicks_);
    if (rebootTicks_ < kWebRebootTicks) {
        deadlines_.Set(Deadline::RebootTick, Now() + kTick);
        return;
    }
    Update();
    if (state_ == State::Ended)
        return;
    c_.view.SetProgress(progressMax_, 0);
    Status(QStringLiteral("Подключаемся по Telnet"));
}

void UpdateRun::Update()
{
    const Session& s = c_.session;
    Status(QStringLiteral("Извлечение файла...."));
    try {
        WritePackages(devType_, s.Catalogue, s.FirmwareDir, s.WorkDir);
    } catch (const PackageError& e) {
        Fail(kUpdateError, e.Message());
        return;
    }
    state_ = State::Telnet;
    OpenTelnet();
    // The pause after opening: the console's first words wait until it is over.
    TelnetAction pause{TelnetAction::Kind::Log};
    pause.delayMs = int(kAfterOpenPauseMs);
    actions_.push_back(pause);
    RunActions();
}

void UpdateRun::OpenTelnet()
{
    connecting_ = true;
    telnetOpen_ = false;
    deadlines_.Set(Deadline::Connect, Now() + kConnectTimeoutMs);
    c_.telnet.Open(c_.session.DevAddr, quint16(c_.session.settings.telnetPort));
}

void UpdateRun::OnTelnetConnected()
{
    if (state_ != State::Telnet || !connecting_)
        return;
    connecting_ = false;
    telnetOpen_ = true;
    deadlines_.Clear(Deadline::Connect);
    deadlines_.Clear(Deadline::TelnetRetry);
    // A console that never speaks must not keep the page waiting: the watchdog runs from here on.
    if (!deadlines_.IsSet(Deadline::Watchdog))
        StartWatchdog();
    Rearm();
}

void UpdateRun::OnTelnetError(TelnetErrorKind kind, int code)
{
    if (state_ != State::Telnet || !dialogue_ || dialogue_->Finished())
        return;
    if (kind == TelnetErrorKind::Connect) {
        if (connecting_) {
            connecting_ = false;
            deadlines_.Clear(Deadline::Connect);
            CountTelnetAttempt();
        }
    } else if (telnetOpen_) {
        // The connection broke: open it again at once.
        Reconnect();
    }
    WriteLog(QStringLiteral("Тип ошибки сокета №") + QString::number(int(kind)));
    WriteLog(QStringLiteral("Код ошибки сокета №") + QString::number(code));
    Rearm();
}

void UpdateRun::CountTelnetAttempt()
{
    ++telnetAttempts_;
    WriteLog(QStringLiteral("Попытка №") + QString::number(telnetAttempts_));
    if (telnetAttempts_ > kTelnetAttemptLimit) {
        TelnetGiveUp();
        return;
    }
    deadlines_.Set(Deadline::TelnetRetry, Now() + kTelnetRetryMs);
}

void UpdateRun::TelnetGiveUp()
{
    telnetAttempts_ = 0;
    WriteLog(QStringLiteral("Не удалось запустить telnet-клиент"));
    Fail(kTelnetCaption, kTelnetText);
}

void UpdateRun::Reconnect()
{
    // A console that keeps dropping the connection (or a server port that never binds) must end too.
    if (++reconnects_ > kTelnetAttemptLimit) {
        TelnetGiveUp();
        return;
    }
    WriteLog(QStringLiteral("Попытка повторного подключения"));
    actions_.clear();
    held_.clear();
    pauseDone_ = false;
    deadlines_.Clear(Deadline::Pause);
    c_.telnet.Close();
    OpenTelnet();
}

void UpdateRun::OnTelnetData(const QByteArray& chunk)
{
    if (state_ == State::Ended || !telnetOpen_ || chunk.isEmpty())
        return;
    activity_ = true;
    // Text that arrives while a reaction is still being carried out waits for it, as on the socket.
    if (!actions_.empty())
        held_ += chunk;
    else
        Feed(chunk);
    Rearm();
}

void UpdateRun::Feed(const QByteArray& chunk)
{
    for (TelnetAction& a : dialogue_->Feed(chunk))
        actions_.push_back(std::move(a));
    RunActions();
}

void UpdateRun::RunActions()
{
    while (!actions_.empty() && state_ != State::Ended) {
        if (actions_.front().delayMs > 0 && !pauseDone_) {
            deadlines_.Set(Deadline::Pause, Now() + actions_.front().delayMs);
            return;
        }
        pauseDone_ = false;
        const TelnetAction action = std::move(actions_.front());
        actions_.pop_front();
        Carry(action);
    }
    if (state_ == State::Ended)
        return;
    if (!failText_.isEmpty()) {
        Fail(std::exchange(failCaption_, QString()), std::exchange(failText_, QString()));
        return;
    }
    if (!held_.isEmpty() && telnetOpen_)
        Feed(std::exchange(held_, QByteArray()));
}

void UpdateRun::Carry(const TelnetAction& a)
{
    using Kind = TelnetAction::Kind;
    switch (a.kind) {
    case Kind::Send:
        if (telnetOpen_)
            c_.telnet.Send(a.bytes);
        break;
    case Kind::Log:
        if (!a.text.isEmpty())
            WriteLog(a.text);
        break;
    case Kind::Status:
        Status(a.text);
        break;
    case Kind::LoggedIn:
        BindTftp();
        break;
    case Kind::CommandSent:
    case Kind::FlashStarted:
        break;
    case Kind::StartUpgradeTimer:
        StartWatchdog();
        break;
    case Kind::StopUpgradeTimer:
        deadlines_.Clear(Deadline::Watchdog);
        break;
    case Kind::RebootSent:
        flashCaption_ = a.caption;
        flashText_ = a.text;
        break;
    case Kind::StartRestartWait:
        StartRestartWait();
        break;
    case Kind::StopSendBlock:
        deadlines_.Clear(Deadline::Retransmit);
        break;
    case Kind::StopTftpServer:
        tftp_.Stop();
        c_.udp.Close();
        tftpBound_ = false;
        deadlines_.Clear(Deadline::Retransmit);
        break;
    case Kind::CloseTelnet:
        c_.telnet.Close();
        telnetOpen_ = connecting_ = false;
        deadlines_.Clear(Deadline::Connect);
        break;
    case Kind::DeletePackages:
        DeleteFiles();
        break;
    case Kind::Failed:
        failCaption_ = a.caption;
        failText_ = a.text;
        break;
    }
}

void UpdateRun::BindTftp()
{
    const QString address = c_.session.my_ip_addr;
    for (quint16 port = kFirstTftpPort; port < kTftpPortLimit; port += kTftpPortStep) {
        QString error;
        if (c_.udp.Bind(address, port, &error)) {
            tftpBound_ = true;
            dialogue_->SetTftpEndpoint(address, port);
            return;
        }
        WriteLog(QStringLiteral("Не удалось запустить tftp-сервер (%1:%2).\nНеобходимо закрыть аналогичные программы.\n"
                                "Ошибка: %3")
                     .arg(address)
                     .arg(port)
                     .arg(error));
    }
    // No port: the dialogue starts over from the login on a new connection and binding is tried again.
    tftpBound_ = false;
    dialogue_->StartOver();
    Reconnect();
}

void UpdateRun::OnDatagram(const QByteArray& bytes, const TftpPeer& peer)
{
    if (state_ == State::Ended || !tftpBound_)
        return;
    TftpOutput out = tftp_.HandleDatagram(bytes, peer, Now());
    ApplyTftp(out);
    Rearm();
}

void UpdateRun::ApplyTftp(TftpOutput& out)
{
    for (const QString& line : out.log)
        WriteLog(line);
    for (const TftpDatagram& d : out.datagrams)
        c_.udp.Send(d.bytes, d.to);
    if (out.timer == TftpOutput::Timer::Start)
        deadlines_.Set(Deadline::Retransmit, out.deadlineMs);
    else if (out.timer == TftpOutput::Timer::Stop)
        deadlines_.Clear(Deadline::Retransmit);
    if (out.progress) {
        activity_ = true;
        progressMax_ = out.progress->maximum;
        c_.view.SetProgress(out.progress->maximum, out.progress->position);
    }
    if (!out.status.isEmpty())
        Status(out.status);
    if (out.failure) {
        const TftpFailure& f = *out.failure;
        Fail(f.caption, f.text, f.kind == TftpFailure::Kind::FileNotFound ? f.path : QString());
    }
}

void UpdateRun::StartWatchdog()
{
    activity_ = false;
    watchdogOffset_ = tftp_.FileOffset();
    deadlines_.Set(Deadline::Watchdog, Now() + kWatchdogMs);
}

void UpdateRun::WatchdogTick()
{
    // TFTP blocks or console text since the last tick are progress; a period of neither is a stall.
    if (tftp_.FileOffset() != watchdogOffset_ || activity_) {
        watchdogOffset_ = tftp_.FileOffset();
        activity_ = false;
        deadlines_.Set(Deadline::Watchdog, Now() + kWatchdogMs);
        return;
    }
    Fail(kUpdateError, kStallText);
}

void UpdateRun::StartRestartWait()
{
    state_ = State::Restart;
    restartTicks_ = 0;
    progressMax_ = kRestartTicks;
    c_.view.SetProgress(progressMax_, 0);
    deadlines_.Clear(Deadline::Watchdog);
    deadlines_.Clear(Deadline::Connect);
    deadlines_.Clear(Deadline::TelnetRetry);
    deadlines_.Set(Deadline::RestartTick, Now() + kTick);
}

void UpdateRun::RestartTick()
{
    ++restartTicks_;
    c_.view.SetProgress(progressMax_, restartTicks_);
    if (restartTicks_ < kRestartTicks) {
        deadlines_.Set(Deadline::RestartTick, Now() + kTick);
        return;
    }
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
        Status(QStringLiteral("Сброс параметров и перезагрузка. Ожидайте ..."));
        c_.view.SetProgress(progressMax_, 0);
        c_.view.SetProgressVisible(true);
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
    End(UpdateOutcome::Result::Updated);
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
    held_.clear();
    c_.timer.Cancel();
}

void UpdateRun::DeleteFiles()
{
    DeletePackages(devType_, c_.session.Catalogue, c_.session.WorkDir);
}

void UpdateRun::Fail(const QString& caption, const QString& text, const QString& pathBox)
{
    if (state_ == State::Ended)
        return;
    // Everything is released before the box: while it is open nothing of the update may still run.
    state_ = State::Ended;
    CloseAll();
    DeleteFiles();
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
