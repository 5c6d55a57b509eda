#include "TFPage14.h"

#include "PageStyle.h"

TFPage14::TFPage14(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Конфигурация завершена")))
{
}
