#pragma once

#include <QtGlobal>
#include <functional>

class CableProbe;
class Clock;

// The waits of a provisioning loop on one cable: for a terminal to come (link up and answering), and
// for the terminal in hand to go (link down, or no answer for a while). Terminals are swapped while
// the one in hand is still being provisioned (during its reboot wait, say): a link change from the
// moment a terminal came counts, not only one seen while waiting for it to go.
class TerminalPresence
{
public:
    static constexpr int ArrivalPollMs = 100;
    static constexpr int ArrivalEchoMs = 500;
    static constexpr int DeparturePollMs = 200;
    static constexpr int DepartureEchoMs = 300;
    // Echo requests unanswered in a row that count as the terminal gone.
    static constexpr int MissesForGone = 10;

    // `stopped` is asked before each look: true ends a wait with false.
    TerminalPresence(CableProbe& probe, Clock& clock, std::function<bool()> stopped);

    // True once a terminal is there; false when stopped. `waiting` is called once when the first look
    // finds none.
    bool WaitForArrival(const std::function<void()>& waiting = {});
    // True once the terminal that came last is gone (or was swapped since it came); false when stopped.
    bool WaitForDeparture();

private:
    bool Stopped() const;

    CableProbe& probe_;
    Clock& clock_;
    std::function<bool()> stopped_;
    qint64 changesAtArrival_ = -1;
};
