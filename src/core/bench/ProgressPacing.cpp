#include "core/bench/ProgressPacing.h"

#include "core/bench/BenchWords.h"

#include "core/update/UpdateProgressText.h"

#include <QStringList>

QString ProgressPacing::Text(const BenchProgress& p)
{
    QStringList parts;
    if (!p.stage.isEmpty())
        parts << p.stage;
    if (!p.status.isEmpty() && p.status != p.stage)
        parts << p.status;
    if (p.percent >= 0)
        parts << QStringLiteral("%1 %").arg(p.percent);
    if (p.secondsLeft >= 0) {
        QString left = UpdateProgressText::TimeLeft(p.secondsLeft);
        left[0] = left[0].toLower();
        parts << left;
    }
    return BenchWords::Step(p.step) + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

std::optional<QString> ProgressPacing::Take(const BenchProgress& p, qint64 nowMs)
{
    const qint64 since = nowMs - printedAt_;
    bool print = false;
    if (!printed_ || printed_->step != p.step)
        print = true;
    else if (*printed_ == p)
        print = false;
    else if (p.secondsLeft >= 0 && printed_->secondsLeft < 0)
        // A wait begins: what it waits for and its length at once.
        print = true;
    else if (printed_->stage != p.stage || printed_->status != p.status)
        print = since >= kStatusGapMs;
    else
        print = since >= kRepeatGapMs;
    if (!print)
        return std::nullopt;
    printed_ = p;
    printedAt_ = nowMs;
    return Text(p);
}
