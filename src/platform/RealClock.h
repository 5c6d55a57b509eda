#pragma once

#include "core/Clock.h"

#include <QElapsedTimer>
#include <QList>

class QEventLoop;

// Wall-clock time divided by a time scale: with scale 0.01 a 90 s wait takes 0.9 s. Sleeping runs a
// nested event loop so windows keep painting and timers keep firing meanwhile.
class RealClock : public Clock
{
public:
    explicit RealClock(double scale = 1.0);
    qint64 NowMs() const override;
    void SleepMs(int ms) override;
    void Interrupt() override;
    double Scale() const { return scale_; }
    // Milliseconds of real time for `ms` of program time.
    int RealMs(int ms) const;

    // The scale from KM_TIME_SCALE, or 1 when it is absent or not a usable scale.
    static double ScaleFromEnvironment();
    // A time scale as given on a command line: a finite number above 0 (NaN, infinities, zero and
    // negative values would make waits endless or instant).
    static bool ParseScale(const QString& text, double& scale);

private:
    double scale_;
    QElapsedTimer started_;
    QList<QEventLoop*> sleeping_; // nested sleeps under way, innermost last
};

// The program's one clock; its scale is set once at start-up.
RealClock& ProgramClock();
void SetProgramTimeScale(double scale);
