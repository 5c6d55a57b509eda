// The console stage: packages written, the telnet connection opened (and opened again), the dialogue's
// actions carried out in order with their pauses.
#include "core/update/UpdateRun.h"

#include "core/Clock.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/update/Packages.h"
#include "core/update/telnet/TelnetDialogue.h"
#include "core/update/UpdateRunTexts.h"

using namespace UpdateRunTexts;

void UpdateRun::OpenConsole(const Input& in)
{
    if (in.event == Event::WaitOver)
        c_.view.SetTimeLeft(-1);
    ShowStep(Step::Connect);
    Update();
    if (state_ == State::Ended)
        return;
    c_.view.SetProgress(progressMax_, 0);
    Status(QStringLiteral("Подключаемся по Telnet"));
}

void UpdateRun::Update()
{
    Status(QStringLiteral("Извлечение файла...."));
    try {
        WriteFiles();
    } catch (const PackageError& e) {
        Fail(kUpdateError, e.Message());
        return;
    }
    OpenTelnet();
    // The pause after opening: the console's first words wait until it is over.
    TelnetAction pause{TelnetAction::Kind::Log};
    pause.delayMs = int(kAfterOpenPauseMs);
    actions_.push_back(pause);
    RunActions();
}

void UpdateRun::OpenTelnet()
{
    link_ = Link::Connecting;
    deadlines_.Set(Deadline::Connect, Now() + kConnectTimeoutMs);
    c_.telnet.Open(c_.session.DevAddr, quint16(c_.session.settings.telnetPort));
}

void UpdateRun::Connected(const Input&)
{
    if (link_ != Link::Connecting)
        return;
    link_ = Link::Open;
    deadlines_.Clear(Deadline::Connect);
    deadlines_.Clear(Deadline::TelnetRetry);
    // A console that never prompts must not keep the page waiting.
    if (!dialogue_->CommandSent())
        WatchFor(Watch::Prompt);
}

void UpdateRun::TelnetBroke(const Input& in)
{
    if (dialogue_->Finished())
        return;
    if (in.errorKind == TelnetErrorKind::Connect) {
        if (link_ == Link::Connecting) {
            link_ = Link::Closed;
            deadlines_.Clear(Deadline::Connect);
            CountTelnetAttempt();
        }
    } else if (link_ == Link::Open) {
        // The connection broke: open it again at once.
        Reconnect();
    }
    WriteLog(QStringLiteral("Тип ошибки сокета №") + QString::number(int(in.errorKind)));
    WriteLog(QStringLiteral("Код ошибки сокета №") + QString::number(in.code));
}

void UpdateRun::RetryTelnet(const Input&)
{
    OpenTelnet();
}

void UpdateRun::ConnectTimedOut(const Input&)
{
    // No answer at all counts like a refused connection.
    c_.telnet.Close();
    link_ = Link::Closed;
    CountTelnetAttempt();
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
    pauseDone_ = false;
    deadlines_.Clear(Deadline::Pause);
    c_.telnet.Close();
    OpenTelnet();
}

void UpdateRun::ConsoleData(const Input& in)
{
    if (link_ != Link::Open || in.bytes.isEmpty())
        return;
    // Logged at once; acted on once the reaction being carried out is done, as on the socket.
    for (const TelnetAction& a : dialogue_->Receive(in.bytes))
        Carry(a);
    if (actions_.empty())
        RunActions();
}

void UpdateRun::PauseOver(const Input&)
{
    pauseDone_ = true;
    RunActions();
}

void UpdateRun::RunActions()
{
    for (;;) {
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
        if (link_ != Link::Open || !dialogue_)
            return;
        TelnetReaction next = dialogue_->Next();
        if (next.isEmpty())
            return;
        for (TelnetAction& a : next)
            actions_.push_back(std::move(a));
    }
}

void UpdateRun::Carry(const TelnetAction& a)
{
    using Kind = TelnetAction::Kind;
    switch (a.kind) {
    case Kind::Send:
        if (link_ == Link::Open)
            c_.telnet.Send(a.bytes);
        // An answered prompt is progress: the next prompt has its own bound. The command's bound is set
        // by CommandSent, the reboot ends the watch.
        if (!dialogue_->CommandSent() && !dialogue_->Finished())
            WatchFor(Watch::Prompt);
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
        ShowStep(Step::Flash);
        WatchFor(Watch::Request);
        break;
    case Kind::FlashStarted:
        WatchFor(Watch::Flash);
        break;
    case Kind::StartUpgradeTimer:
        // The run knows its stages: the command and the flash set their own bounds.
        break;
    case Kind::StopUpgradeTimer:
        StopWatch();
        break;
    case Kind::RebootSent:
        flashCaption_ = a.caption;
        flashText_ = a.text;
        break;
    case Kind::StartRestartWait:
        Dispatch(Event::RestartWait);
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
        link_ = Link::Closed;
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
