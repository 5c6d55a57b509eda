#pragma once

#include <QtGlobal>
#include <map>
#include <optional>

// The named deadlines of one update on the session clock; the earliest one arms the front end's timer.
class UpdateDeadlines
{
public:
    enum class Name {
        RebootTick,  // RebootTimer: one tick of the 90 s wait after the web reboot
        TelnetRetry, // SetActiveTelnetTimer: the next connection attempt
        Connect,     // a connection attempt that gets no answer counts as failed
        Pause,       // the pause before the next telnet action
        Retransmit,  // SendBlock: the TFTP block in flight is due again
        Watchdog,    // UpgradeTimer: the stall watchdog
        RestartTick, // RestartTimer: one tick of a restart wait
    };

    void Set(Name name, qint64 atMs) { at_[name] = atMs; }
    void Clear(Name name) { at_.erase(name); }
    void ClearAll() { at_.clear(); }
    bool IsSet(Name name) const { return at_.count(name) != 0; }
    std::optional<qint64> Earliest() const
    {
        std::optional<qint64> e;
        for (const auto& [name, at] : at_)
            if (!e || at < *e)
                e = at;
        return e;
    }
    // The earliest deadline that is due at `nowMs`, taken off the list.
    std::optional<Name> TakeDue(qint64 nowMs)
    {
        auto best = at_.end();
        for (auto it = at_.begin(); it != at_.end(); ++it)
            if (it->second <= nowMs && (best == at_.end() || it->second < best->second))
                best = it;
        if (best == at_.end())
            return std::nullopt;
        const Name name = best->first;
        at_.erase(best);
        return name;
    }

private:
    std::map<Name, qint64> at_;
};
