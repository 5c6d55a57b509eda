#include "cli/ConsoleDialogs.h"

#include "core/Texts.h"
#include "core/diag/PrintableText.h"

namespace {

// A box captioned with the wizard's name (the writers' plain boxes) is kmctl's own message here.
QString Caption(const QString& caption)
{
    return caption == Texts::ProgramName || caption.isEmpty() ? QStringLiteral("kmctl") : caption;
}

} // namespace

void ConsoleDialogs::Message(const QString& caption, const QString& text, Icon)
{
    err_ << PrintableText::Escape(Caption(caption)) << ": " << PrintableText::Lines(text) << Qt::endl;
}

bool ConsoleDialogs::Question(const QString& caption, const QString& text, bool)
{
    err_ << PrintableText::Escape(Caption(caption)) << ": " << PrintableText::Lines(text) << (yes_ ? " [да]" : " [нет]")
         << Qt::endl;
    return yes_;
}
