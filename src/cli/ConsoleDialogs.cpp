#include "ConsoleDialogs.h"

void ConsoleDialogs::Message(const QString& caption, const QString& text, Icon)
{
    err_ << caption << ": " << text << Qt::endl;
}

bool ConsoleDialogs::Question(const QString& caption, const QString& text, bool)
{
    err_ << caption << ": " << text << (yes_ ? " [yes]" : " [no]") << Qt::endl;
    return yes_;
}
