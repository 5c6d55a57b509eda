#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 5; its controls and work arrive with the step that builds it.
class TFPage5 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage5(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
