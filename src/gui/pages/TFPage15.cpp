#include "TFPage15.h"

#include "PageStyle.h"

TFPage15::TFPage15(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Настройка терминала завершена")))
{
}
