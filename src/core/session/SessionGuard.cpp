#include "core/session/SessionGuard.h"

#include "core/session/Session.h"

#include <utility>

SessionGuard::SessionGuard(Session& session, GuardHost& host)
    : session_(session)
    , host_(host)
{
}

bool SessionGuard::RunChange(const std::function<bool()>& change, const std::function<void()>& stop)
{
    struct Running
    {
        SessionGuard& guard;
        Running(SessionGuard& g, const std::function<void()>& stop)
            : guard(g)
        {
            guard.changing_ = true;
            guard.stopChange_ = stop;
        }
        ~Running()
        {
            guard.changing_ = false;
            guard.stopChange_ = nullptr;
        }
    };
    bool result = false;
    {
        Running running(*this, stop);
        result = change();
    }
    if (std::exchange(restorePending_, false))
        Restore(std::exchange(pendingRestore_, nullptr));
    if (pendingEnd_)
        End(std::exchange(pendingEnd_, 0));
    return result;
}

void SessionGuard::Close()
{
    if (state_ != State::Open)
        return;
    state_ = State::Closing;
    // The callback is emptied before it is called, so it cannot be called twice.
    if (auto stop = std::exchange(stopOperation_, nullptr))
        stop();
    host_.CloseStarted();
    RunCloseSequence(session_, *this);
    state_ = State::Closed;
}

bool SessionGuard::NextTerminal()
{
    // Refused while anything is running, ending or closed, because the reset would wipe session
    // state still in use.
    if (state_ != State::Open || changing_ || stopOperation_ || pendingEnd_ || endSignal_)
        return false;
    RunTerminalEnd(session_, *this);
    ResetForNextTerminal(session_);
    return true;
}

bool SessionGuard::KeepsChange() const
{
    return session_.AdapterChanged && session_.ConfigSaved && session_.SavedAdapter;
}

SessionGuard::KeptRestore
SessionGuard::RestoreKeptChange(const std::function<bool(const std::shared_ptr<SIfcInfo>&)>& restore)
{
    if (!KeepsChange())
        return KeptRestore::None;
    if (state_ != State::Open || changing_ || stopOperation_ || pendingEnd_ || endSignal_)
        return KeptRestore::Refused;
    auto saved = session_.SavedAdapter;
    // Taken off first, as the close sequence takes it before its restore.
    session_.AdapterChanged = false;
    restoring_ = saved;
    const bool ok = restore(saved);
    restoring_.reset();
    if (ok) {
        session_.SavedAdapter.reset();
        session_.RestoredAdapter = saved;
        return KeptRestore::Restored;
    }
    if (state_ == State::Open)
        session_.AdapterChanged = true;
    else
        host_.KeepAdapterChange(saved);
    return KeptRestore::Failed;
}

void SessionGuard::RequestEnd(int signalNumber)
{
    // Zero stands for no pending signal; of several signals during one change, the last is kept.
    if (changing_) {
        pendingEnd_ = signalNumber;
        if (stopChange_)
            stopChange_();
        return;
    }
    End(signalNumber);
}

void SessionGuard::EndAbandoned(int signalNumber)
{
    changing_ = false;
    stopChange_ = nullptr;
    pendingEnd_ = 0;
    // A restore whose commands were running, or one that waited for the change to return.
    auto cut = std::exchange(restoring_, nullptr);
    if (std::exchange(restorePending_, false))
        cut = std::exchange(pendingRestore_, nullptr);
    endSignal_ = signalNumber;
    Close();
    if (cut)
        Restore(cut);
}

void SessionGuard::End(int signalNumber)
{
    // Close does nothing if the session is already closed, but the host is still told to end the
    // program.
    endSignal_ = signalNumber;
    Close();
    host_.EndProgram(signalNumber);
}

void SessionGuard::DisconnectWebClient()
{
    host_.DisconnectWebClient();
}

void SessionGuard::KeepAdapterChange()
{
    host_.KeepAdapterChange(session_.SavedAdapter);
}

void SessionGuard::RestoreAdapter()
{
    // The record is taken now: the close sequence releases it right after this step.
    auto saved = session_.SavedAdapter;
    if (changing_) {
        restorePending_ = true;
        pendingRestore_ = std::move(saved);
        if (stopChange_)
            stopChange_();
        return;
    }
    Restore(saved);
}

void SessionGuard::Restore(const std::shared_ptr<SIfcInfo>& saved)
{
    restoring_ = saved;
    host_.RestoreAdapter(saved);
    restoring_.reset();
}

QString SessionGuard::RiskCaption()
{
    return QStringLiteral("Предупреждение");
}

QString SessionGuard::FirmwareRisk()
{
    return QStringLiteral("Идёт обновление ПО терминала. Если прервать его сейчас, терминал может остаться "
                          "неработоспособным.\nВсё равно прервать?");
}

QString SessionGuard::ConfigurationRisk()
{
    return QStringLiteral("Идёт запись настроек в терминал. Если прервать её сейчас, терминал может остаться "
                          "неработоспособным.\nВсё равно прервать?");
}
