#include "TFPage8.h"

#include "PageStyle.h"

TFPage8::TFPage8(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Конфигурация доступа в интернет")))
{
}
