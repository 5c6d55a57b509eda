#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 15: the farewell.
class TFPage15 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage15(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
