#include "gui/TWizardPage.h"

TWizardPage::TWizardPage(PageContext& context, QWidget* parent)
    : QWidget(parent)
    , ctx(context)
{
}

void TWizardPage::Enter(bool) {}

void TWizardPage::Leave(bool) {}
