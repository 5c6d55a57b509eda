#include "TFPage8.h"

#include "PageStyle.h"

TFPage8::TFPage8(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Конфигурация доступа в интернет")))
{
}
