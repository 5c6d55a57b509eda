#include "TFPage13.h"

#include "PageStyle.h"

TFPage13::TFPage13(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Процесс загрузки конфигурации")))
{
}
