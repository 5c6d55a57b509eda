#pragma once

#include "update/TelnetAction.h"
#include "update/TftpFileSource.h"
#include "update/TftpServer.h"
#include "update/UpdateDeadlines.h"
#include "update/UpdateIo.h"

#include <QByteArray>
#include <QStringList>
#include <deque>
#include <functional>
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
};

// One firmware update of a KMA-RG or KMA-RG:rev.B terminal, from the entry of the update page to the
// terminal's reboot into the new firmware, as a state machine driven by events and deadlines:
//
//   KMA-RG:  telnet switched on through the web forms -> 90 s reboot wait -> packages written ->
//            telnet dialogue with the TFTP transfers -> reboot command -> 120 s restart wait -> finished
//   rev.B:   packages written -> telnet dialogue with the TFTP transfer -> reboot command -> 120 s restart
//            wait -> (factory reset and a second 120 s wait when the crossing question asked for it) -> finished
//
// The run never waits: pauses and timers are deadlines on the session clock behind one DeadlineTimer;
// sockets report through the On... operations. Only the web steps (enabling telnet, the factory reset)
// block their caller, as every web request does. Every way out closes the socket and the server and
// deletes the package files; every failure shows its error box; `finished` hears the end exactly once.
class UpdateRun
{
public:
    // Program time of the waits and timers.
    static constexpr qint64 kTick = 1000;
    static constexpr int kWebRebootTicks = 90;
    static constexpr int kRestartTicks = 120;
    static constexpr qint64 kTelnetRetryMs = 30000;
    static constexpr qint64 kConnectTimeoutMs = 30000;
    static constexpr qint64 kWatchdogMs = 60000;
    static constexpr qint64 kAfterOpenPauseMs = 1000;
    static constexpr int kTelnetAttemptLimit = 3; // one failed attempt more gives up
    static constexpr quint16 kFirstTftpPort = 50100;
    static constexpr quint16 kTftpPortStep = 10;
    static constexpr quint16 kTftpPortLimit = 50200;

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

    bool Running() const { return state_ != State::Idle && state_ != State::Ended; }
    bool Ended() const { return state_ == State::Ended; }
    // The telnet stage runs: the terminal fetches or flashes the firmware, and a cut may leave it unusable.
    bool AtTheFirmware() const { return state_ == State::Telnet; }
    // The status texts in the order they were shown.
    const QStringList& Stages() const { return stages_; }
    const UpdateOutcome& Outcome() const { return outcome_; }
    int TelnetAttempts() const { return telnetAttempts_; }
    const TftpServer& Tftp() const { return tftp_; }

private:
    enum class State { Idle, WebReboot, Telnet, Restart, ResetWait, Ended };
    using Deadline = UpdateDeadlines::Name;

    class EnablingView;

    qint64 Now() const;
    void Status(const QString& text);
    void Rearm();
    void Handle(Deadline due);

    void RebootAccepted();
    void RebootTick();
    void Update();
    void OpenTelnet();
    void CountTelnetAttempt();
    void TelnetGiveUp();
    void Reconnect();

    void Feed(const QByteArray& chunk);
    void RunActions();
    void Carry(const TelnetAction& action);
    void BindTftp();
    void ApplyTftp(TftpOutput& out);
    void StartWatchdog();
    void WatchdogTick();

    void StartRestartWait();
    void RestartTick();
    void FinishUpdate();

    void CloseAll();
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
    int handling_ = 0; // OnTimer nesting: a web request inside a tick lets the timer fire again

    QString devType_;
    int fwMajorBefore_ = 0;
    int fwMinorBefore_ = 0;
    bool resetPending_ = false;

    int progressMax_ = 0;
    int rebootTicks_ = 0;
    int restartTicks_ = 0;
    int telnetAttempts_ = 0;
    int reconnects_ = 0;
    bool telnetOpen_ = false;
    bool connecting_ = false;

    std::unique_ptr<TelnetDialogue> dialogue_;
    std::deque<TelnetAction> actions_;
    bool pauseDone_ = false;
    QByteArray held_;
    QString flashCaption_, flashText_; // a flash that reported an error still gets its reboot
    QString failCaption_, failText_;   // the dialogue failed: box once its actions have run

    FolderFileSource files_;
    TftpServer tftp_;
    bool tftpBound_ = false;
    qint64 watchdogOffset_ = 0;
    bool activity_ = false; // console text or a TFTP block since the watchdog's last tick
};
