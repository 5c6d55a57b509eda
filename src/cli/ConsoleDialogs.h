#pragma once

#include "core/Dialogs.h"

#include <QTextStream>

// kmctl's dialogs: every box goes to standard error as "caption: text" ("kmctl: text" for a box captioned
// with the wizard's name); a question is answered
// by the --yes flag (no without it).
class ConsoleDialogs : public DialogSink
{
public:
    ConsoleDialogs(QTextStream& err, bool yes)
        : err_(err)
        , yes_(yes)
    {
    }
    void Message(const QString& caption, const QString& text, Icon icon) override;
    bool Question(const QString& caption, const QString& text, bool okCancel) override;

private:
    QTextStream& err_;
    bool yes_;
};
