#include "ConsoleUpdateView.h"

ConsoleUpdateView::~ConsoleUpdateView()
{
    ClearBar();
}

void ConsoleUpdateView::ClearBar()
{
    if (!barShown_)
        return;
    err_ << "\r\x1b[K";
    err_.flush();
    barShown_ = false;
    lastPercent_ = -1;
}

void ConsoleUpdateView::SetStatus(const QString& text)
{
    ClearBar();
    err_ << text << Qt::endl;
}

void ConsoleUpdateView::SetProgress(int maximum, int position)
{
    if (!terminal_)
        return;
    if (maximum <= 0) {
        ClearBar();
        return;
    }
    const int percent = int(qint64(qBound(0, position, maximum)) * 100 / maximum);
    if (percent == lastPercent_)
        return; // a transfer moves the bar thousands of times; only what changes is drawn
    lastPercent_ = percent;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    err_ << "\r[" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('.')) << "] " << percent
         << '%';
    err_.flush();
    barShown_ = true;
}
