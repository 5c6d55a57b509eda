#include "gui/GuiDialogs.h"

#include "platform/EventServing.h"
#include "core/diag/Diag.h"

#include <QMessageBox>
#include <cstdio>

namespace {
// With the display gone no box can be shown: what it would have said goes to the log and the console, and
// a question takes its cautious answer.
bool Unshown(const QString& caption, const QString& text)
{
    if (!EventServing::Withheld())
        return false;
    const QString line = caption + QStringLiteral(": ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    WriteLog(line);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return true;
}
} // namespace

void GuiDialogs::Message(const QString& caption, const QString& text, Icon icon)
{
    if (Unshown(caption, text))
        return;
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::Information: qicon = QMessageBox::Information; break;
    case Icon::Warning: qicon = QMessageBox::Warning; break;
    case Icon::Error: qicon = QMessageBox::Critical; break;
    case Icon::Question: qicon = QMessageBox::Question; break;
    case Icon::None: break;
    }
    QMessageBox box(qicon, caption, text, QMessageBox::Ok, parent_);
    // An error text can quote a terminal's words: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool GuiDialogs::Question(const QString& caption, const QString& text, bool okCancel)
{
    if (Unshown(caption, text))
        return false;
    const auto buttons = okCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : (QMessageBox::Yes | QMessageBox::No);
    QMessageBox box(QMessageBox::Question, caption, text, buttons, parent_);
    box.setTextFormat(Qt::PlainText);
    const int answer = box.exec();
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

bool GuiDialogs::WarningQuestion(const QString& caption, const QString& text)
{
    if (Unshown(caption, text))
        return false;
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}
