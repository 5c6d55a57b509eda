#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 4; its controls and work arrive with the step that builds it.
class TFPage4 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage4(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
