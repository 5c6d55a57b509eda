#pragma once

#include "core/session/CloseSequence.h"

#include <QString>
#include <functional>
#include <memory>

struct Session;
struct SIfcInfo;

// What the guard asks of the front end it protects: the main window, or a kmctl verb.
class GuardHost
{
public:
    virtual ~GuardHost() = default;
    // The close sequence starts (the window takes its close box away).
    virtual void CloseStarted() {}
    virtual void DisconnectWebClient() = 0; // errors are the host's to swallow
    // Puts the adapter's saved settings back, waiting for the commands to end (the window shows page 4).
    // `saved` is the chosen record, null when the list holds none.
    virtual void RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved) = 0;
    // A written configuration made the change the intended one: the adapter keeps it and the record
    // kept for a restore after a crash goes. `saved` as for RestoreAdapter.
    virtual void KeepAdapterChange(const std::shared_ptr<SIfcInfo>& saved) { (void)saved; }
    // The program was asked to end and the close sequence has run: the window closes and quits; kmctl
    // lets its verb unwind (the verb sees EndRequested).
    virtual void EndProgram(int signalNumber) = 0;
};

// Stop and restore, owned once for every front end: whether the adapter change runs, whether the close
// sequence has run, and when the restore may happen. The change's waits serve events, so a close or a
// termination signal can arrive inside it: the change is then asked to stop, and the restore (and the
// end) follow once it has returned, or the change's later steps would undo the restore. Anything else
// (a verb, page 5's requests, the update) does not touch the adapter: the restore runs at once and the
// work is told to end through EndRequested.
class SessionGuard : private CloseHost
{
public:
    SessionGuard(Session& session, GuardHost& host);

    // Runs the adapter change; `stop` asks it to end before its next step. Returns what the change returned.
    // Work that talks to the terminal through the changed adapter from inside its own waits (page 13's
    // writer) runs the same way: a close or a signal stops it first, and the restore follows once it has
    // returned, so nothing is sent after the adapter went back.
    bool RunChange(const std::function<bool()>& change, const std::function<void()>& stop);

    // A long operation that works by events and does not touch the adapter (the firmware update) runs:
    // the close sequence first tells it to stop, so that it releases what it holds (sockets, package
    // files) before the program ends.
    void BeginOperation(std::function<void()> stop) { stopOperation_ = std::move(stop); }
    void EndOperation() { stopOperation_ = nullptr; }
    bool OperationRunning() const { return bool(stopOperation_); }

    // A step may be under way that leaves the terminal unusable when it is cut (the firmware being sent
    // or flashed, the configuration being written): `risk` gives the question to ask then, empty while
    // no such step runs; null when none can. The window asks before a close of its own (close box,
    // "Выход", Alt+F4); Ctrl-C and SIGTERM still stop at once.
    void SetCloseRisk(std::function<QString()> risk) { risk_ = std::move(risk); }
    // The question to ask before closing now; empty when the close may go ahead at once.
    QString CloseRisk() const { return state_ == State::Open && risk_ ? risk_() : QString(); }
    static QString FirmwareRisk();
    static QString ConfigurationRisk();
    static QString RiskCaption();
    // The work under way has been asked to end: the close sequence began or a signal came.
    bool StopRequested() const { return state_ != State::Open || pendingEnd_ != 0 || endSignal_ != 0; }

    // The close box, "Выход", the end of a verb: the close sequence, once.
    void Close();
    // The next terminal of a batch: this terminal ends as the close sequence ends it (the adapter restored
    // or its change kept), the program goes on. False, and nothing done, while a change or an operation
    // runs or once the close sequence began.
    bool NextTerminal();
    // A termination signal (Ctrl-C, SIGTERM, SIGHUP): the close sequence, then the end of the program.
    void RequestEnd(int signalNumber);
    // The front end can wait for nothing any more (its display is gone): whatever was under way (a change,
    // work under the guard, a restore) never returns. The close sequence runs now as for a termination
    // signal, without waiting for the change to return; a restore that was cut short runs again. The
    // caller ends the program itself afterwards (EndProgram is not called).
    void EndAbandoned(int signalNumber);

    // A written configuration makes this terminal's adapter change the intended one: its end keeps the
    // change instead of restoring it.
    bool KeepsChange() const;
    enum class KeptRestore {
        None,     // no change is kept
        Refused,  // a change or an operation runs, or the end began: nothing done
        Restored, // the old settings are back: the end has nothing left to keep or restore
        Failed,   // the change stays kept, as before
    };
    // The user asks for the old settings of the kept change before this terminal ends. `restore` puts them
    // back as the close's restore does and says whether it did. A close that comes while its commands run
    // finds nothing to restore or keep; when the restore then fails, the change is kept as that close would
    // have kept it.
    KeptRestore RestoreKeptChange(const std::function<bool(const std::shared_ptr<SIfcInfo>&)>& restore);

    bool Changing() const { return changing_; }
    // The close sequence is under way (its restore waits serve events) or done.
    bool CloseRunning() const { return state_ == State::Closing; }
    bool Closed() const { return state_ == State::Closed; }
    // The signal that asked the program to end; 0 when none did.
    int EndSignal() const { return endSignal_; }
    bool EndRequested() const { return endSignal_ != 0; }

private:
    enum class State { Open, Closing, Closed };
    void End(int signalNumber);
    void Restore(const std::shared_ptr<SIfcInfo>& saved);
    // CloseHost, for the close sequence.
    void DisconnectWebClient() override;
    void RestoreAdapter() override;
    void KeepAdapterChange() override;

    Session& session_;
    GuardHost& host_;
    State state_ = State::Open;
    bool changing_ = false;
    std::function<void()> stopChange_;
    std::function<void()> stopOperation_;
    std::function<QString()> risk_;
    bool restorePending_ = false;
    std::shared_ptr<SIfcInfo> pendingRestore_;
    std::shared_ptr<SIfcInfo> restoring_; // the restore under way, while its commands run
    int pendingEnd_ = 0;
    int endSignal_ = 0;
};
