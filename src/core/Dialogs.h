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

    void ErrorBox(const QString& caption, const QString& text) { Message(caption, text, Icon::Error); }
};
