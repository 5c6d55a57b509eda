#include "platform/RealClock.h"

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <cmath>
#include <memory>

RealClock::RealClock(double scale)
    : scale_(std::isfinite(scale) && scale > 0 ? scale : 1.0)
{
    started_.start();
}

qint64 RealClock::NowMs() const
{
    return qint64(double(started_.elapsed()) / scale_);
}

// With scale 0.01, 50 ms gives 0.5, which is cut to 0 and raised to 1, so a positive wait never
// becomes none.
int RealClock::RealMs(int ms) const
{
    return ms <= 0 ? 0 : qMax(1, int(double(ms) * scale_));
}

void RealClock::SleepMs(int ms)
{
    const int real = RealMs(ms);
    if (real <= 0 || interrupted_)
        return;
    QEventLoop loop;
    // Precise: a coarse timer (Qt's default from 2 s up) may end a pause the terminal needs up to 5 % early.
    QTimer::singleShot(real, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    sleeping_.append(&loop);
    loop.exec();
    sleeping_.removeOne(&loop);
}

void RealClock::Interrupt()
{
    interrupted_ = true;
    for (QEventLoop* loop : sleeping_)
        loop->quit();
}

bool RealClock::ParseScale(const QString& text, double& scale)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return false;
    scale = v;
    return true;
}

double RealClock::ScaleFromEnvironment()
{
    double scale = 1.0;
    return ParseScale(qEnvironmentVariable("KM_TIME_SCALE"), scale) ? scale : 1.0;
}

namespace {
std::unique_ptr<RealClock>& ClockSlot()
{
    static std::unique_ptr<RealClock> clock;
    return clock;
}
} // namespace

RealClock& ProgramClock()
{
    auto& slot = ClockSlot();
    if (!slot)
        slot = std::make_unique<RealClock>(RealClock::ScaleFromEnvironment());
    return *slot;
}

// Replaces the clock object: references taken from ProgramClock() before this call dangle, and
// program time restarts at 0. Call it before any are handed out.
void SetProgramTimeScale(double scale)
{
    ClockSlot() = std::make_unique<RealClock>(scale);
}
