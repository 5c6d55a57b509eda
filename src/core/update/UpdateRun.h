#pragma once

#include "core/session/SessionGuard.h"
#include "core/update/PackageRecord.h"
#include "core/update/telnet/TelnetAction.h"
#include "core/update/tftp/TftpFileSource.h"
#include "core/update/tftp/TftpServer.h"
#include "core/update/UpdateDeadlines.h"
#include "core/update/UpdateIo.h"

#include <QByteArray>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class Clock;
class DialogSink;
class TelnetDialogue;
class WebClient;
class WizardHost;
struct Session;

// How an update ended.
struct UpdateOutcome
{
    enum class Result {
        Updated, // the terminal rebooted into the new firmware ("Устройство перезагружено")
        Failed,  // an error box said why (caption, text)
        Stopped, // the program was closed or told to end meanwhile
    };
    Result result = Result::Failed;
    QString caption;
    QString text;
};

// Everything an update works with. The run keeps references: they must outlive it.
struct UpdateContext
{
    Session& session;
    WebClient& web;
    DialogSink& dialogs;
    WizardHost& host;
    UpdateView& view;
    Clock& clock; // only its time is read: the run never sleeps
    TelnetLink& telnet;
    DatagramEndpoint& udp;
    DeadlineTimer& timer;
    WebStepQueue& webSteps;
    TftpFileSource& files; // the working folder, where the packages are written and served from
};

// One firmware update of a KMA-RG or KMA-RG:rev.B terminal, from the entry of the update page to the
// terminal's reboot into the new firmware, as a state machine driven by events and deadlines:
//
//   KMA-RG:  telnet switched on through the web forms -> 90 s reboot wait -> packages written ->
//            telnet dialogue with the TFTP transfers -> reboot command -> 120 s restart wait -> finished
//   rev.B:   packages written -> telnet dialogue with the TFTP transfer -> reboot command -> 120 s restart
//            wait -> (factory reset and a second 120 s wait when the crossing question asked for it) -> finished
//
// Every event (the page's start and stop, a socket's report, a deadline that fell due, a web step that
// the front end runs, the end of that step) goes through one transition table, in UpdateRun.cpp: the
// state and the event give the next state and what is done; an event the table does not list for the
// state changes nothing. Failures leave from any state for Ended, with their box.
//
// The run never waits: pauses and timers are deadlines on the session clock behind one DeadlineTimer;
// sockets report through the On... operations. The web steps (enabling telnet, the factory reset) block
// their caller, as every web request does, so the run only asks for them (WebStepQueue) and the front end
// runs them from its event loop through OnWebStep; while one is asked for or runs, no deadline is taken,
// and what the step's requests let through meanwhile (a stop, a stray socket report) is an event like any
// other. Every way out closes the socket and the server and deletes the package files; every failure
// shows its error box; `finished` hears the end exactly once.
//
// While the terminal works, each stage has a bound of its own (a prompt, the first read request after
// the command, each stretch of a transfer, the silent unpack or write after it, the flash), and only
// the stage's own progress sets it anew: an answered prompt, a TFTP block not seen before, a marker of
// the dialogue. Console text alone never does, so a console that chatters or trickles still ends in the
// stall box. The stages' actions live in files of their own: UpdateRunWeb (telnet switched on, reboot
// wait), UpdateRunTelnet (connection and dialogue), UpdateRunTransfer (TFTP), UpdateRunWatch (the bounds),
// UpdateRunRestart (restart wait, factory reset, end).
class UpdateRun
{
public:
    // Program time of the waits and timers.
    static constexpr qint64 kTick = 1000;
    static constexpr int kWebRebootTicks = 90;
    static constexpr int kRestartTicks = 120;
    static constexpr qint64 kTelnetRetryMs = 30000;
    static constexpr qint64 kConnectTimeoutMs = 30000;
    static constexpr qint64 kWatchdogMs = 60000; // the page's stall watchdog, the unit of the bounds below
    // Stage bounds: a prompt; the first read request after a command or file; a transfer that moves no
    // further; the terminal's silent unpack or write after a transfer; the flash until its prompt.
    static constexpr qint64 kPromptBoundMs = kWatchdogMs;
    static constexpr qint64 kRequestBoundMs = kWatchdogMs;
    static constexpr qint64 kTransferBoundMs = kWatchdogMs;
    static constexpr qint64 kSilentWorkBoundMs = 2 * kWatchdogMs;
    static constexpr qint64 kFlashBoundMs = kWatchdogMs;
    static constexpr qint64 kAfterOpenPauseMs = 1000;
    static constexpr int kTelnetAttemptLimit = 3; // one failed attempt more gives up
    static constexpr quint16 kFirstTftpPort = 50100;
    static constexpr quint16 kTftpPortStep = 10;
    static constexpr quint16 kTftpPortLimit = 50200;

    // Where the run stands. The telnet stage (Telnet) is the one at the firmware.
    enum class State {
        Idle,
        EnableAsked,    // KMA-RG: switching telnet on through the web forms is asked of the front end
        EnablingTelnet, // its requests run
        WebReboot,      // the 90 s wait after the web reboot
        Telnet,         // packages written, the telnet dialogue and the TFTP transfers
        Restart,        // the restart wait after the reboot command
        ResetAsked,     // rev.B: the factory reset is asked of the front end
        Resetting,      // its requests run
        ResetWait,      // the second restart wait, after the factory reset
        Ended,
    };
    enum class Event {
        // From outside.
        Start,
        Stop,
        WebStepDue, // the front end runs the web step that was asked for
        TelnetConnected,
        TelnetData,
        TelnetError,
        Datagram,
        Timer,
        // Deadlines that fell due.
        RebootTick,
        TelnetRetry,
        ConnectTimeout,
        Pause,
        Retransmit,
        Watchdog,
        RestartTick,
        // What the run's own steps come to.
        OpenConsole,    // rev.B: straight to the telnet stage
        EnableTelnet,   // KMA-RG: telnet switched on first
        RebootAccepted, // the enabling got a reboot request through (it can come twice)
        TelnetEnabled,  // the enabling ended with the reboot accepted
        NoTelnetForm,   // the enabling found neither form on the settings page
        EnablingFailed, // the enabling ended without a reboot, its box shown
        RestartWait,    // the reboot command went out
        WaitOver,       // a fixed wait has run out
        ResetDue,       // the restart wait ran out and the factory reset follows
        ResetEnded,     // the factory reset's requests returned, whatever they came to
    };

    UpdateRun(UpdateContext context, std::function<void(const UpdateOutcome&)> finished);
    ~UpdateRun();

    // The page's entry: EnableTelnetAndReboot for KMA-RG, StartUpdate for rev.B. Other types end at once
    // as failed with "Обновление ПО устройств данного типа не поддерживается".
    void Start();
    // The window closes or the program was told to end: everything stops, packages deleted, no box.
    void Stop();

    void OnTelnetConnected();
    void OnTelnetData(const QByteArray& chunk);
    void OnTelnetError(TelnetErrorKind kind, int code);
    void OnDatagram(const QByteArray& bytes, const TftpPeer& peer);
    // The timer fired: everything due at the clock's time now runs.
    void OnTimer();
    // Called from the event loop after WebStepQueue::Post: the web step asked for runs now (its requests
    // block this call). Nothing when none is asked for any more.
    void OnWebStep();

    // The firmware version as the front end read it before the update (shown at the end); by default
    // the version found by the identification.
    void SetVersionBefore(const QString& text) { versionBefore_ = text; }

    State CurrentState() const { return state_; }
    bool Running() const { return state_ != State::Idle && state_ != State::Ended; }
    bool Ended() const { return state_ == State::Ended; }
    // The telnet stage runs: the terminal fetches or flashes the firmware, and a cut may leave it unusable.
    bool AtTheFirmware() const { return state_ == State::Telnet; }
    // The question to ask before a close by hand: only while the firmware is being sent or flashed.
    QString CloseRisk() const { return AtTheFirmware() ? SessionGuard::FirmwareRisk() : QString(); }
    // The status texts in the order they were shown.
    const QStringList& Stages() const { return stages_; }
    const UpdateOutcome& Outcome() const { return outcome_; }
    int TelnetAttempts() const { return telnetAttempts_; }
    const TftpServer& Tftp() const { return tftp_; }

private:
    enum class Watch { Prompt, Request, Transfer, SilentWork, Flash };
    enum class Step { EnableTelnet, WebReboot, Connect, Flash, Restart, Reset };
    // The telnet connection: no link, an attempt under way, or open.
    enum class Link { Closed, Connecting, Open };
    using Deadline = UpdateDeadlines::Name;

    // An event with what it carries.
    struct Input
    {
        explicit Input(Event e)
            : event(e)
        {
        }
        Event event;
        QByteArray bytes;
        TftpPeer peer;
        TelnetErrorKind errorKind = TelnetErrorKind::General;
        int code = 0;
        QString caption, text; // the box an enabling that failed showed
    };
    using Action = void (UpdateRun::*)(const Input&);
    struct Transition
    {
        State from;
        Event event;
        State to;
        Action action;
    };
    static const Transition kTable[];
    static const Transition* Find(State state, Event event);

    class EnablingView;

    // An event from outside: the table, then the timer armed for what is due next.
    void Feed(const Input& in);
    // One event through the table; actions may feed the run further events of their own.
    void Dispatch(const Input& in);
    void Dispatch(Event event) { Dispatch(Input{event}); }
    // The only place the state changes.
    void Enter(State next);

    qint64 Now() const;
    void Status(const QString& text);
    void ShowStep(Step step);
    int StepCount() const;
    void Rearm();

    // The actions of the table.
    void Begin(const Input&);
    void Halt(const Input&);
    void TakeDue(const Input&);
    void AskEnabling(const Input&);
    void RunEnabling(const Input&);
    void StartRebootWait(const Input&);
    void EnablingEnded(const Input&);
    void KeepWaiting(const Input&);
    void RebootTick(const Input&);
    void OpenConsole(const Input&);
    void ConsoleAfterReboot(const Input&);
    void Connected(const Input&);
    void ConsoleData(const Input&);
    void TelnetBroke(const Input&);
    void RetryTelnet(const Input&);
    void ConnectTimedOut(const Input&);
    void PauseOver(const Input&);
    void Retransmit(const Input&);
    void ServeDatagram(const Input&);
    void Stalled(const Input&);
    void StartRestartWait(const Input&);
    void RestartTick(const Input&);
    void AskReset(const Input&);
    void RunReset(const Input&);
    void FinishUpdate(const Input&);

    // Packages written, the telnet connection opened with the pause before the console's first words.
    void Update();
    void OpenTelnet();
    void CountTelnetAttempt();
    void TelnetGiveUp();
    void Reconnect();

    // Carries out the dialogue's actions, and asks it for more, until a pause or nothing is left.
    void RunActions();
    void Carry(const TelnetAction& action);
    void BindTftp();
    void ApplyTftp(TftpOutput& out);
    // The bound of a stage, from now.
    void WatchFor(Watch stage);
    void StopWatch();
    // A datagram's effect on the transfers: new blocks or a finished file move the bound on.
    void NoteTftpProgress(const TftpOutput& out);

    void CloseAll();
    void WriteFiles();
    void DeleteFiles();
    // Everything stopped and the files deleted, then the box(es), then the end.
    void Fail(const QString& caption, const QString& text, const QString& pathBox = QString());
    void End(UpdateOutcome::Result result, const QString& caption = QString(), const QString& text = QString());

    UpdateContext c_;
    std::function<void(const UpdateOutcome&)> finished_;
    State state_ = State::Idle;
    UpdateOutcome outcome_;
    QStringList stages_;
    UpdateDeadlines deadlines_;

    QString devType_;

    int progressMax_ = 0;
    int ticks_ = 0; // seconds of the fixed wait that the state names
    int telnetAttempts_ = 0;
    int reconnects_ = 0;
    Link link_ = Link::Closed;

    std::unique_ptr<TelnetDialogue> dialogue_;
    std::deque<TelnetAction> actions_;
    bool pauseDone_ = false;
    QString flashCaption_, flashText_; // a flash that reported an error still gets its reboot
    QString failCaption_, failText_;   // the dialogue failed: box once its actions have run

    TftpServer tftp_;
    bool tftpBound_ = false;
    PackageRecord record_;

    Watch watch_ = Watch::Prompt;
    std::map<QString, qint64> served_; // per file: the furthest offset a transfer has reached
    bool resetWanted_ = false;         // a factory reset and its wait follow the restart wait
    QString versionBefore_;
};
