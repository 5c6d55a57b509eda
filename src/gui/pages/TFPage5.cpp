#include "TFPage5.h"

#include "PageStyle.h"

TFPage5::TFPage5(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Информация о терминале")))
{
}
