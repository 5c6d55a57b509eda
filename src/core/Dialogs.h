#pragma once

#include <QString>

// Where core sends the modal boxes of the program: the window shows message boxes, kmctl prints
// "caption: text" to standard error, tests record them.
class DialogSink
{
public:
    enum class Icon { None, Information, Warning, Error, Question };
    virtual ~DialogSink() = default;
    // Modal box with OK only.
    virtual void Message(const QString& caption, const QString& text, Icon icon) = 0;
    // Modal question; true for OK/Yes, false for Cancel/No.
    virtual bool Question(const QString& caption, const QString& text, bool okCancel) = 0;
    // Modal warning with Yes and No, for a step that cannot be undone; true for Yes. Front ends without
    // a warning look of their own ask it as a plain question.
    virtual bool WarningQuestion(const QString& caption, const QString& text) { return Question(caption, text, false); }

    void ErrorBox(const QString& caption, const QString& text) { Message(caption, text, Icon::Error); }
};
