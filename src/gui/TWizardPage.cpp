#include "TWizardPage.h"

TWizardPage::TWizardPage(TMDialog& dialog, QWidget* parent)
    : QWidget(parent)
    , dlg(dialog)
{
}

void TWizardPage::Enter(bool) {}

void TWizardPage::Leave(bool) {}
