#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 3; its controls and work arrive with the step that builds it.
class TFPage3 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage3(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
