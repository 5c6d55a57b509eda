#include "TFPage12.h"

#include "PageStyle.h"

TFPage12::TFPage12(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Вы выбрали следующие настройки:")))
{
}
