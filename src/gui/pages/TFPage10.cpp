#include "TFPage10.h"

#include "PageStyle.h"

TFPage10::TFPage10(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Настройка беспроводной сети Wi-Fi")))
{
}
