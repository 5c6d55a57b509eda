#pragma once

#include "core/update/UpdateIo.h"

#include <QTextStream>

// Page 6 on the console: each step and each status text one line on standard error, and at the end the
// versions. On a terminal the progress bar, with the time left in a fixed wait, is redrawn in place
// under them; elsewhere the bar is left out and a fixed wait prints one line each ten seconds, so a log
// shows the wait going on without being flooded.
class ConsoleUpdateView : public UpdateView
{
public:
    static constexpr int kLinePeriodSeconds = 10;

    ConsoleUpdateView(QTextStream& err, bool terminal)
        : err_(err)
        , terminal_(terminal)
    {
    }
    ~ConsoleUpdateView() override;
    void SetStatus(const QString& text) override;
    void SetProgress(int maximum, int position) override;
    void SetProgressVisible(bool) override {}
    void SetStep(int number, int count, const QString& title) override;
    void SetTimeLeft(int seconds) override;
    void SetVersions(const QString& before, const QString& after) override;

private:
    void ClearBar();
    void DrawBar();
    void Line(const QString& text);

    QTextStream& err_;
    bool terminal_;
    bool barShown_ = false;
    int percent_ = -1;
    int timeLeft_ = -1;
    int lastLineAt_ = -1; // time left when the last countdown line was printed
};
