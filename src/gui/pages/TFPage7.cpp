#include "TFPage7.h"

#include "PageStyle.h"

TFPage7::TFPage7(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Выбрать тип подключения для каждого порта")))
{
}
