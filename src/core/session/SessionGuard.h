#pragma once

#include "session/CloseSequence.h"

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
    bool RunChange(const std::function<bool()>& change, const std::function<void()>& stop);

    // A long operation that works by events and does not touch the adapter (the firmware update) runs:
    // the close sequence first tells it to stop, so that it releases what it holds (sockets, package
    // files) before the program ends.
    void BeginOperation(std::function<void()> stop) { stopOperation_ = std::move(stop); }
    void EndOperation() { stopOperation_ = nullptr; }
    bool OperationRunning() const { return bool(stopOperation_); }

    // The close box, "Выход", the end of a verb: the close sequence, once.
    void Close();
    // A termination signal (Ctrl-C, SIGTERM, SIGHUP): the close sequence, then the end of the program.
    void RequestEnd(int signalNumber);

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
    // CloseHost, for the close sequence.
    void DisconnectWebClient() override;
    void RestoreAdapter() override;

    Session& session_;
    GuardHost& host_;
    State state_ = State::Open;
    bool changing_ = false;
    std::function<void()> stopChange_;
    std::function<void()> stopOperation_;
    bool restorePending_ = false;
    std::shared_ptr<SIfcInfo> pendingRestore_;
    int pendingEnd_ = 0;
    int endSignal_ = 0;
};
