#pragma once

#include "core/Clock.h"

// A clock that only moves when told to: sleeping advances it at once.
class ManualClock : public Clock
{
public:
    qint64 NowMs() const override { return now_; }
    void SleepMs(int ms) override
    {
        // Interrupted: the wait ends at once, as a real one does.
        if (interrupted_)
            return;
        now_ += ms;
        slept_ += ms;
    }
    void Advance(qint64 ms) { now_ += ms; }
    qint64 TotalSlept() const { return slept_; }

private:
    qint64 now_ = 0;
    qint64 slept_ = 0;
};
