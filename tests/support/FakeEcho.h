#pragma once

#include "ManualClock.h"
#include "core/netsetup/AdapterConfigurator.h"

#include <deque>
#include <functional>

// Echo answers from a script, then always the last answer; with a clock, each miss costs its time-out
// there. `beforeSend` is told the number of each request (from 0) before it is answered: a test stops the
// run or raises a signal at that moment.
class FakeEcho : public EchoClient
{
public:
    explicit FakeEcho(Echo answer = Echo::Reply, ManualClock* clock = nullptr)
        : last(answer)
        , clock_(clock)
    {
    }
    explicit FakeEcho(ManualClock& clock)
        : clock_(&clock)
    {
    }
    std::deque<Echo> script;
    Echo last = Echo::Reply;
    int sent = 0;
    std::function<void(int request)> beforeSend;

    Echo Send(const QString&, int timeoutMs) override
    {
        const int request = sent++;
        if (beforeSend)
            beforeSend(request);
        if (!script.empty()) {
            last = script.front();
            script.pop_front();
        }
        if (last == Echo::Miss && clock_)
            clock_->Advance(timeoutMs);
        return last;
    }

private:
    ManualClock* clock_ = nullptr;
};
