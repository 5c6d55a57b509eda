#include "platform/RealClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// A termination that arrives in the middle of a long wait (the settle wait after the echo replies)
// ends it at once, and every later wait too.
TEST(RealClock, InterruptEndsAWaitUnderWay)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "test";
        static char* argv[] = {arg0, nullptr};
        new QCoreApplication(argc, argv);
    }
    RealClock clock(1.0);
    QTimer::singleShot(100, [&] { clock.Interrupt(); });
    QElapsedTimer t;
    t.start();
    clock.SleepMs(60000);
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(clock.Interrupted());
    t.restart();
    clock.SleepMs(60000);
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(RealClock, OnlyFiniteScalesAboveZero)
{
    double scale = 0;
    for (const char* bad : {"nan", "NaN", "inf", "-inf", "0", "-0.5", "1e999", "", "x"})
        EXPECT_FALSE(RealClock::ParseScale(QString::fromLatin1(bad), scale)) << bad;
    EXPECT_TRUE(RealClock::ParseScale(QStringLiteral("0.01"), scale));
    EXPECT_DOUBLE_EQ(scale, 0.01);
}

} // namespace
