#include "core/bench/TerminalPresence.h"

#include "core/Clock.h"
#include "core/bench/CableProbe.h"

TerminalPresence::TerminalPresence(CableProbe& probe, Clock& clock, std::function<bool()> stopped)
    : probe_(probe)
    , clock_(clock)
    , stopped_(std::move(stopped))
{
}

bool TerminalPresence::Stopped() const
{
    return clock_.Interrupted() || (stopped_ && stopped_());
}

bool TerminalPresence::WaitForArrival(const std::function<void()>& waiting)
{
    bool told = false;
    while (!Stopped()) {
        // Read before the look: a change after it is counted against this terminal, which at worst has
        // it identified once more.
        const qint64 changes = probe_.CarrierChanges();
        if (probe_.Carrier() && probe_.Answers(ArrivalEchoMs)) {
            changesAtArrival_ = changes;
            return true;
        }
        if (!told && waiting)
            waiting();
        told = true;
        if (Stopped())
            break;
        clock_.SleepMs(ArrivalPollMs);
    }
    return false;
}

bool TerminalPresence::WaitForDeparture()
{
    int misses = 0;
    // The provisioning took its time: the terminal may have been swapped meanwhile, link down and up
    // again before this wait began. Without an arrival seen, only changes from now on count.
    const qint64 changes = changesAtArrival_ >= 0 ? changesAtArrival_ : probe_.CarrierChanges();
    changesAtArrival_ = -1;
    while (!Stopped()) {
        if (!probe_.Carrier() || probe_.CarrierChanges() != changes)
            return true;
        misses = probe_.Answers(DepartureEchoMs) ? 0 : misses + 1;
        if (misses >= MissesForGone)
            return true;
        if (Stopped())
            break;
        clock_.SleepMs(DeparturePollMs);
    }
    return false;
}
