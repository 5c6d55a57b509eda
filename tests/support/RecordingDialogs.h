#pragma once

#include "Dialogs.h"

#include <QStringList>

// Records every box instead of showing it; questions get a preset answer.
class RecordingDialogs : public DialogSink
{
public:
    QStringList boxes;  // "caption|text"
    bool answer = true;

    void Message(const QString& caption, const QString& text, Icon) override { boxes << caption + u'|' + text; }
    bool Question(const QString& caption, const QString& text, bool) override
    {
        boxes << caption + u'|' + text;
        return answer;
    }
};
