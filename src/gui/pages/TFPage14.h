#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 14: the report of the terminal's state after the configuration.
class TFPage14 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage14(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
