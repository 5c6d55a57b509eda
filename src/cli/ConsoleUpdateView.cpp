#include "cli/ConsoleUpdateView.h"

#include "core/diag/PrintableText.h"
#include "core/update/UpdateProgressText.h"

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
}

void ConsoleUpdateView::Line(const QString& text)
{
    ClearBar();
    // A status can name what a peer sent (a file name): no control character reaches the terminal.
    for (const QString& line : text.split(QLatin1Char('\n')))
        err_ << PrintableText::Escape(line) << Qt::endl;
    if (percent_ >= 0 && terminal_)
        DrawBar();
}

void ConsoleUpdateView::SetStatus(const QString& text)
{
    Line(text);
}

void ConsoleUpdateView::SetStep(int number, int count, const QString& title)
{
    Line(UpdateProgressText::Step(number, count, title));
}

void ConsoleUpdateView::SetVersions(const QString& before, const QString& after)
{
    // Reset before Line, which would otherwise draw the bar again under the versions.
    percent_ = -1;
    Line(UpdateProgressText::Versions(before, after));
}

void ConsoleUpdateView::DrawBar()
{
    constexpr int width = 40;
    // Integer division rounds down: 37 percent gives 14 marks and 26 dots.
    const int filled = percent_ * width / 100;
    err_ << "\r[" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('.')) << "] " << percent_
         << '%';
    if (timeLeft_ >= 0)
        err_ << "  " << UpdateProgressText::TimeLeft(timeLeft_);
    // Erases the tail that a longer earlier line would leave behind.
    err_ << "\x1b[K";
    err_.flush();
    barShown_ = true;
}

void ConsoleUpdateView::SetProgress(int maximum, int position)
{
    if (maximum <= 0) {
        percent_ = -1;
        ClearBar();
        return;
    }
    // The product is taken in 64 bits, since position * 100 can overflow an int.
    const int percent = int(qint64(qBound(0, position, maximum)) * 100 / maximum);
    if (percent == percent_)
        return; // a transfer moves the bar thousands of times; only what changes is drawn
    percent_ = percent;
    if (terminal_)
        DrawBar();
}

void ConsoleUpdateView::SetTimeLeft(int seconds)
{
    if (seconds == timeLeft_)
        return;
    const bool starts = timeLeft_ < 0 || seconds > timeLeft_;
    timeLeft_ = seconds;
    if (seconds < 0) {
        lastLineAt_ = -1;
        return;
    }
    if (terminal_) {
        if (percent_ >= 0)
            DrawBar();
        return;
    }
    // A wait of 25 seconds counted down by ones prints at 25, 15, 5 and 0.
    if (starts || lastLineAt_ - seconds >= kLinePeriodSeconds || seconds == 0) {
        lastLineAt_ = seconds;
        err_ << UpdateProgressText::TimeLeft(seconds) << Qt::endl;
    }
}
