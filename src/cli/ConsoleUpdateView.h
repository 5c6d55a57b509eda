#pragma once

#include "update/UpdateIo.h"

#include <QTextStream>

// Page 6 on the console: each status text one line on standard error; on a terminal the progress bar
// is redrawn in place under it, elsewhere it is left out (a log gets one line per stage).
class ConsoleUpdateView : public UpdateView
{
public:
    ConsoleUpdateView(QTextStream& err, bool terminal)
        : err_(err)
        , terminal_(terminal)
    {
    }
    ~ConsoleUpdateView() override;
    void SetStatus(const QString& text) override;
    void SetProgress(int maximum, int position) override;
    void SetProgressVisible(bool) override {}

private:
    void ClearBar();

    QTextStream& err_;
    bool terminal_;
    bool barShown_ = false;
    int lastPercent_ = -1;
};
