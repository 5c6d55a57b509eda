#include "TFPage9.h"

#include "PageStyle.h"

TFPage9::TFPage9(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Конфигурация телефонии")))
{
}
