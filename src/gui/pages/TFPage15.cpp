#include "TFPage15.h"

#include "PageStyle.h"

TFPage15::TFPage15(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Настройка терминала завершена")))
{
}
