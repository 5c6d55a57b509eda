#pragma once

#include "core/Dialogs.h"

#include <QList>
#include <functional>
#include <QStringList>

// Records every box instead of showing it, as "caption: text", with its icon. A question takes the
// next preset answer from `answers`, then `answer` once they are used up.
class RecordingDialogs : public DialogSink
{
public:
    QStringList boxes;
    QList<Icon> icons;
    QList<bool> answers;
    bool answer = true;
    // Runs while a box is "open", for what a real box does to the window (takes its focus).
    std::function<void()> whileShown;

    void Message(const QString& caption, const QString& text, Icon icon) override
    {
        boxes << caption + QStringLiteral(": ") + text;
        icons << icon;
        if (whileShown)
            whileShown();
    }
    bool Question(const QString& caption, const QString& text, bool) override
    {
        boxes << caption + QStringLiteral(": ") + text;
        icons << Icon::Question;
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
    bool WarningQuestion(const QString& caption, const QString& text) override
    {
        ++warnings;
        return Question(caption, text, false);
    }
    int warnings = 0; // how many of the questions were warning boxes
    void Clear()
    {
        boxes.clear();
        icons.clear();
    }
};
