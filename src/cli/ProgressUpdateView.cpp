#include "cli/ProgressUpdateView.h"

#include "core/update/UpdateProgressText.h"

void ProgressUpdateView::SetStatus(const QString& text)
{
    shown_.SetStatus(text);
    progress_.SetStatus(text);
}

void ProgressUpdateView::SetProgress(int maximum, int position)
{
    shown_.SetProgress(maximum, position);
    progress_.SetPercent(maximum <= 0 ? -1 : int(qint64(qBound(0, position, maximum)) * 100 / maximum));
}

void ProgressUpdateView::SetStep(int number, int count, const QString& title)
{
    shown_.SetStep(number, count, title);
    progress_.SetStage(UpdateProgressText::Step(number, count, title));
}

void ProgressUpdateView::SetTimeLeft(int seconds)
{
    shown_.SetTimeLeft(seconds);
    progress_.SetSecondsLeft(seconds);
}

void ProgressUpdateView::SetVersions(const QString& before, const QString& after)
{
    shown_.SetVersions(before, after);
    progress_.SetPercent(-1);
    progress_.SetStatus(UpdateProgressText::Versions(before, after).replace(QLatin1Char('\n'), QStringLiteral("; ")));
}
