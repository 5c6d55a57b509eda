#include "TFPage11.h"

#include "PageStyle.h"

TFPage11::TFPage11(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Настройка работы файлообменных программ")))
{
}
