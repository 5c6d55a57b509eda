#include "TFPage4.h"

#include "PageStyle.h"

TFPage4::TFPage4(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Статус изменения сетевых настроек на вашем компьютере:")))
{
}
