#include "TFPage12.h"

#include "PageStyle.h"

TFPage12::TFPage12(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Вы выбрали следующие настройки:")))
{
}
