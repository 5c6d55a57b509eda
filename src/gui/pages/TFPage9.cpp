#include "TFPage9.h"

#include "PageStyle.h"

TFPage9::TFPage9(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Конфигурация телефонии")))
{
}
