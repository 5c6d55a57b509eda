#pragma once

#include "core/bench/BenchProgress.h"

#include <QString>
#include <optional>

// Which of a cable's progress reports become a console line, so that a bench of several cables stays
// readable: a new step at once, and a wait as it begins (what it waits for and its length); another stage
// or status once a few seconds passed since the cable's last line, a moving percentage or countdown once
// ten seconds passed. What is held back is not lost: the next line tells the latest. Times are program
// time, so a time-scaled run keeps the same proportions.
class ProgressPacing
{
public:
    static constexpr qint64 kStatusGapMs = 3000;
    static constexpr qint64 kRepeatGapMs = 10000;

    // The line to print for `progress` at `nowMs`, or nothing.
    std::optional<QString> Take(const BenchProgress& progress, qint64 nowMs);
    // "обновление ПО: Шаг 5 из 5: Перезапуск устройства; Ожидайте; осталось 1 мин 20 с".
    static QString Text(const BenchProgress& progress);

private:
    std::optional<BenchProgress> printed_;
    qint64 printedAt_ = 0;
};
