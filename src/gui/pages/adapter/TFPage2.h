#pragma once

#include "gui/TWizardPage.h"

class QLabel;
class QPushButton;

// Wizard page 2: the offer to set up the PC's network adapter. Next skips the adapter pages.
class TFPage2 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage2(PageContext& context, QWidget* parent);

private:
    QLabel* Label2;
    QPushButton* Btn;
    QLabel* Image1;
    QLabel* Label1;
};
