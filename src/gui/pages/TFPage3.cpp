#include "TFPage3.h"

#include "PageStyle.h"

TFPage3::TFPage3(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Произвести настройку выбранного сетевого интерфейса:")))
{
}
