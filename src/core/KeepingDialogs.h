#pragma once

#include "core/Dialogs.h"

// Passes every box on (to nobody when `to` is null: questions are then answered no) and keeps the last
// error box, so that a front end without a window can report why a step failed.
class KeepingDialogs : public DialogSink
{
public:
    explicit KeepingDialogs(DialogSink* to = nullptr)
        : to_(to)
    {
    }
    void Message(const QString& caption, const QString& text, Icon icon) override
    {
        if (icon == Icon::Error) {
            errorCaption = caption;
            errorText = text;
        }
        if (to_)
            to_->Message(caption, text, icon);
    }
    bool Question(const QString& caption, const QString& text, bool okCancel) override
    {
        return to_ && to_->Question(caption, text, okCancel);
    }
    bool HasError() const { return !errorCaption.isEmpty() || !errorText.isEmpty(); }
    // "caption: text" of the last error box, empty when none was shown.
    QString ErrorLine() const { return HasError() ? errorCaption + QStringLiteral(": ") + errorText : QString(); }

    QString errorCaption, errorText;

private:
    DialogSink* to_;
};
