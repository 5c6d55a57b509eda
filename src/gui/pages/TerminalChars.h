#pragma once

#include "core/Dialogs.h"
#include "gui/PageContext.h"
#include "core/session/Session.h"
#include "core/configure/choices/ChoiceRules.h"

#include <QLineEdit>

// Keeps a field of the PPPoE and telephony pages to the characters the terminal stores as typed: a change
// that brings in others is undone and the rule is shown. True when the change was refused.
inline bool RefuseTerminalChars(PageContext& ctx, QLineEdit* edit, const QString& text, const QString& previous)
{
    const QString problem = ChoiceRules::TerminalCharsProblem(ctx.session().DevType, text);
    if (problem.isEmpty())
        return false;
    edit->setText(previous);
    ctx.dialogs().ErrorBox(ChoiceRules::TerminalCharsCaption, problem);
    return true;
}
