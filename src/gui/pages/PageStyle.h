#pragma once

#include <QString>

class QLabel;
class QWidget;

// Shared look of the wizard pages.
namespace PageStyle {
// Puts a bold 16 px centred title at the top of a page that has no layout yet, and gives the page a
// vertical layout with the title in it. Returns the title label (named "Label1").
QLabel* AddTitle(QWidget* page, const QString& text);
// Sets a label's font to the wizard's family at the given pixel size.
void SetFont(QWidget* widget, int pixelSize, bool bold);
// Every label under root that was left to guess its format shows its text as plain text: a model name, a
// version or an error text from a terminal or a file is never taken for markup (an <img> in it would open
// whatever file it names). The few labels that carry the wizard's own markup say Qt::RichText themselves
// and escape what they put into it.
void PlainTextLabels(QWidget* root);
// A tool tip that shows the text as written: a tool tip takes markup whenever the text looks like it, so
// such a text is escaped into markup of our own.
QString PlainToolTip(const QString& text);
} // namespace PageStyle
