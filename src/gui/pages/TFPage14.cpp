#include "TFPage14.h"

#include "PageStyle.h"

TFPage14::TFPage14(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Конфигурация завершена")))
{
}
