#include "RealClock.h"

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <memory>

RealClock::RealClock(double scale)
    : scale_(scale > 0 ? scale : 1.0)
{
    started_.start();
}

qint64 RealClock::NowMs() const
{
    return qint64(double(started_.elapsed()) / scale_);
}

int RealClock::RealMs(int ms) const
{
    return ms <= 0 ? 0 : qMax(1, int(double(ms) * scale_));
}

void RealClock::SleepMs(int ms)
{
    const int real = RealMs(ms);
    if (real <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(real, &loop, &QEventLoop::quit);
    loop.exec();
}

double RealClock::ScaleFromEnvironment()
{
    bool ok = false;
    const double v = qEnvironmentVariable("KM_TIME_SCALE").toDouble(&ok);
    return ok && v > 0 ? v : 1.0;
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

void SetProgramTimeScale(double scale)
{
    ClockSlot() = std::make_unique<RealClock>(scale);
}
