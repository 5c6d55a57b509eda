#include "bench/ProgressPacing.h"

#include "update/UpdateProgressText.h"

#include <QStringList>

QString ProgressPacing::StepWords(const QString& step)
{
    if (step == QLatin1String("identify"))
        return QStringLiteral("опознание терминала");
    if (step == QLatin1String("update"))
        return QStringLiteral("обновление ПО");
    if (step == QLatin1String("configure"))
        return QStringLiteral("запись настроек");
    return step;
}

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
    return StepWords(p.step) + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
}

std::optional<QString> ProgressPacing::Take(const BenchProgress& p, qint64 nowMs)
{
    bool print = false;
    if (!printed_ || printed_->step != p.step || printed_->stage != p.stage)
        print = true;
    else if (*printed_ == p)
        print = false;
    else if (printed_->status != p.status)
        // The first status of a stage says what the stage waits for: at once.
        print = printed_->status.isEmpty() || nowMs - printedAt_ >= kStatusGapMs;
    else
        print = nowMs - printedAt_ >= kRepeatGapMs;
    if (!print)
        return std::nullopt;
    printed_ = p;
    printedAt_ = nowMs;
    return Text(p);
}
