#include "gui/pages/PageStyle.h"

#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

namespace PageStyle {

void SetFont(QWidget* widget, int pixelSize, bool bold)
{
    // Works on a copy of the current font, so the family stays as it was.
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    widget->setFont(font);
}

void PlainTextLabels(QWidget* root)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
    }
}

QString PlainToolTip(const QString& text)
{
    // Text that does not look like markup is shown as written already.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QLabel* AddTitle(QWidget* page, const QString& text)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 8, 10, 6);
    auto* title = new QLabel(text, page);
    title->setObjectName(QStringLiteral("Label1"));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title->setWordWrap(true);
    SetFont(title, 16, true);
    layout->addWidget(title);
    // The stretch takes the spare height, which keeps the title at the top.
    layout->addStretch(1);
    return title;
}

} // namespace PageStyle
