#include "TFPage7.h"

#include "PageStyle.h"

TFPage7::TFPage7(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Выбрать тип подключения для каждого порта")))
{
}
