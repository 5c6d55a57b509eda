#pragma once

#include "core/Dialogs.h"

class QWidget;

// Message boxes of the wizard, modal to the main window.
class GuiDialogs : public DialogSink
{
public:
    explicit GuiDialogs(QWidget* parent)
        : parent_(parent)
    {
    }
    void Message(const QString& caption, const QString& text, Icon icon) override;
    bool Question(const QString& caption, const QString& text, bool okCancel) override;
    bool WarningQuestion(const QString& caption, const QString& text) override;

private:
    QWidget* parent_;
};
