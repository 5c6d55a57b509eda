#include "TFPage11.h"

#include "PageStyle.h"

TFPage11::TFPage11(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Настройка работы файлообменных программ")))
{
}
