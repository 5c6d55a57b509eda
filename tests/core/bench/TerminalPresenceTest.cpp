// The waits of a provisioning loop on one cable, against a cable whose events are set out in program
// time and a clock that moves only when the waits sleep or the probe waits for an answer.
#include "core/bench/TerminalPresence.h"

#include "ManualClock.h"
#include "core/bench/CableProbe.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

enum class Event { LinkDown, LinkUp, Mute, Speak };

struct Timed
{
    qint64 atMs;
    Event event;
};

// A cable seen through the probe: link and answers as the events left them at the clock's time.
class ScriptedCable : public CableProbe
{
public:
    ScriptedCable(ManualClock& clock, QList<Timed> events, bool linkAtStart = true, bool answersAtStart = true)
        : clock_(clock)
        , events_(std::move(events))
        , linkAtStart_(linkAtStart)
        , answersAtStart_(answersAtStart)
    {
    }
    bool Carrier() override
    {
        ++looks;
        return State().link;
    }
    qint64 CarrierChanges() override { return State().changes; }
    bool Answers(int timeoutMs) override
    {
        ++echoes;
        const auto s = State();
        if (s.link && s.answers) {
            clock_.Advance(1);
            return true;
        }
        clock_.Advance(timeoutMs);
        return false;
    }
    int looks = 0;
    int echoes = 0;

private:
    struct Now
    {
        bool link;
        bool answers;
        qint64 changes;
    };
    Now State() const
    {
        Now s{linkAtStart_, answersAtStart_, 7}; // a count that did not start at 0
        for (const Timed& e : events_) {
            if (e.atMs > clock_.NowMs())
                break;
            switch (e.event) {
            case Event::LinkDown:
            case Event::LinkUp:
                if (s.link != (e.event == Event::LinkUp))
                    ++s.changes;
                s.link = e.event == Event::LinkUp;
                break;
            case Event::Mute:
            case Event::Speak:
                s.answers = e.event == Event::Speak;
                break;
            }
        }
        return s;
    }

    ManualClock& clock_;
    QList<Timed> events_;
    bool linkAtStart_;
    bool answersAtStart_;
};

constexpr qint64 StopAtMs = 600000;

struct DepartureCase
{
    const char* what;
    QList<Timed> events;
    bool gone;
    qint64 notBeforeMs; // the terminal is not taken for gone before this
    qint64 byMs;        // and is taken for gone by this
};

class Departure : public ::testing::TestWithParam<DepartureCase>
{
};

// The terminal is there at 0 and is provisioned for 95 s (its reboot wait among it) before the loop
// waits for it to go.
TEST_P(Departure, TellsWhenTheTerminalInHandWent)
{
    const DepartureCase& c = GetParam();
    ManualClock clock;
    ScriptedCable cable(clock, c.events);
    TerminalPresence presence(cable, clock, [&clock] { return clock.NowMs() >= StopAtMs; });
    ASSERT_TRUE(presence.WaitForArrival());
    clock.Advance(95000);
    EXPECT_EQ(presence.WaitForDeparture(), c.gone) << c.what;
    EXPECT_GE(clock.NowMs(), c.notBeforeMs) << c.what;
    EXPECT_LE(clock.NowMs(), c.byMs) << c.what;
}

const qint64 Poll = TerminalPresence::DeparturePollMs;
const qint64 Echo = TerminalPresence::DepartureEchoMs;

INSTANTIATE_TEST_SUITE_P(
    Cases, Departure,
    ::testing::Values(
        DepartureCase{"swapped for the next one during the reboot wait",
                      {{3000, Event::LinkDown}, {3500, Event::LinkUp}}, true, 95000, 95000 + Poll},
        DepartureCase{"its link went down and up during the reboot wait",
                      {{20000, Event::LinkDown}, {50000, Event::LinkUp}}, true, 95000, 95000 + Poll},
        DepartureCase{"unplugged later", {{120000, Event::LinkDown}}, true, 120000, 120000 + Poll + 10},
        DepartureCase{"swapped later between two looks",
                      {{120000, Event::LinkDown}, {120050, Event::LinkUp}}, true, 120000, 120000 + Poll + 10},
        DepartureCase{"stops answering with its link up", {{120000, Event::Mute}}, true,
                      120000 + (TerminalPresence::MissesForGone - 1) * Echo,
                      120000 + TerminalPresence::MissesForGone * (Echo + Poll) + Poll},
        DepartureCase{"stays", {}, false, StopAtMs, StopAtMs + Poll + 10},
        DepartureCase{"misses a few answers in a row, not enough",
                      {{100000, Event::Mute}, {102000, Event::Speak}, {110000, Event::Mute}, {112000, Event::Speak},
                       {200000, Event::Mute}, {203000, Event::Speak}},
                      false, StopAtMs, StopAtMs + Poll + 10}));

TEST(Departure, WithoutAnArrivalSeenOnlyChangesFromTheWaitCount)
{
    ManualClock clock;
    ScriptedCable cable(clock, {{1000, Event::LinkDown}, {1500, Event::LinkUp}, {400000, Event::LinkDown}});
    clock.Advance(2000);
    TerminalPresence presence(cable, clock, [&clock] { return clock.NowMs() >= StopAtMs; });
    EXPECT_TRUE(presence.WaitForDeparture());
    EXPECT_GE(clock.NowMs(), 400000);
}

TEST(Departure, AfterOneDepartureTheNextArrivalSetsAFreshStart)
{
    // Swapped during the first one's provisioning; the second one then stays: its wait does not end
    // on the first one's swap.
    ManualClock clock;
    ScriptedCable cable(clock, {{3000, Event::LinkDown}, {3500, Event::LinkUp}});
    TerminalPresence presence(cable, clock, [&clock] { return clock.NowMs() >= StopAtMs; });
    ASSERT_TRUE(presence.WaitForArrival());
    clock.Advance(95000);
    ASSERT_TRUE(presence.WaitForDeparture());
    ASSERT_TRUE(presence.WaitForArrival());
    clock.Advance(95000);
    EXPECT_FALSE(presence.WaitForDeparture());
    EXPECT_GE(clock.NowMs(), StopAtMs);
}

struct ArrivalCase
{
    const char* what;
    bool linkAtStart;
    bool answersAtStart;
    QList<Timed> events;
    bool arrives;
    qint64 notBeforeMs;
    qint64 byMs;
    int waitingCalls;
};

class Arrival : public ::testing::TestWithParam<ArrivalCase>
{
};

TEST_P(Arrival, TellsWhenATerminalIsThere)
{
    const ArrivalCase& c = GetParam();
    ManualClock clock;
    ScriptedCable cable(clock, c.events, c.linkAtStart, c.answersAtStart);
    TerminalPresence presence(cable, clock, [&clock] { return clock.NowMs() >= StopAtMs; });
    int waiting = 0;
    EXPECT_EQ(presence.WaitForArrival([&waiting] { ++waiting; }), c.arrives) << c.what;
    EXPECT_GE(clock.NowMs(), c.notBeforeMs) << c.what;
    EXPECT_LE(clock.NowMs(), c.byMs) << c.what;
    EXPECT_EQ(waiting, c.waitingCalls) << c.what;
}

const qint64 ArrivalLook = TerminalPresence::ArrivalPollMs + TerminalPresence::ArrivalEchoMs;

INSTANTIATE_TEST_SUITE_P(
    Cases, Arrival,
    ::testing::Values(
        ArrivalCase{"there at once", true, true, {}, true, 0, 10, 0},
        ArrivalCase{"cable plugged, answers later", false, false,
                    {{5000, Event::LinkUp}, {6000, Event::Speak}}, true, 6000, 6000 + ArrivalLook, 1},
        ArrivalCase{"link without an answer is no terminal", true, false, {}, false, StopAtMs,
                    StopAtMs + ArrivalLook, 1},
        ArrivalCase{"an answer on a link gone is no terminal", true, true, {{0, Event::LinkDown}}, false, StopAtMs,
                    StopAtMs + ArrivalLook, 1}));

TEST(Arrival, AnInterruptedClockEndsTheWait)
{
    ManualClock clock;
    ScriptedCable cable(clock, {}, false, false);
    clock.Interrupt();
    TerminalPresence presence(cable, clock, {});
    EXPECT_FALSE(presence.WaitForArrival());
    EXPECT_FALSE(presence.WaitForDeparture());
    EXPECT_EQ(cable.echoes, 0);
}

} // namespace
