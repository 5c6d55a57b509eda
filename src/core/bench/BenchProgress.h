#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How far the step in hand on one cable has come: the bench step ("identify", "update", "configure"),
// the stage within it (the update's "Шаг 4 из 5: Загрузка и запись ПО", the area being written), the
// latest status text, the percentage of a transfer and the seconds left in a wait of fixed length.
// A verb that the bench runs as a child hands it over as one JSON line per change (see ToLine).
struct BenchProgress
{
    QString step;
    QString stage;
    QString status;
    int percent = -1;     // 0..100, -1 when none is known
    int secondsLeft = -1; // -1 when no fixed wait runs

    // Longest text a line may carry in each member, and the longest line taken at all.
    static constexpr int kMaxText = 200;
    static constexpr int kMaxLine = 1024;

    // {"Step":..., "Stage":..., "Status":..., "Percent":..., "SecondsLeft":...} with a line feed.
    QByteArray ToLine() const;
    // A line as ToLine writes it; nothing for anything else (not JSON, an unknown step, a number out of
    // range, a text that is too long or of another type).
    static std::optional<BenchProgress> FromLine(const QByteArray& line);

    bool operator==(const BenchProgress&) const = default;
};
