#include "TFPage13.h"

#include "PageStyle.h"

TFPage13::TFPage13(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Процесс загрузки конфигурации")))
{
}
