#pragma once

#include <QtGlobal>

// Every pause and timer of the program goes through one clock, so tests can run with a manual
// clock and demos with a time scale instead of waiting 90 s for a reboot.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds of program time since an arbitrary start.
    virtual qint64 NowMs() const = 0;
    // Blocks the caller for the given program time; front ends keep their window painting meanwhile.
    virtual void SleepMs(int ms) = 0;
    // The program is ending: a sleep under way returns at once, and so does every later one, so a
    // termination that arrives in the middle of a wait is acted on without waiting it out.
    virtual void Interrupt() { interrupted_ = true; }
    bool Interrupted() const { return interrupted_; }

protected:
    bool interrupted_ = false;
};
