#include "TFPage10.h"

#include "PageStyle.h"

TFPage10::TFPage10(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , Label1(PageStyle::AddTitle(this, QStringLiteral("Настройка беспроводной сети Wi-Fi")))
{
}
