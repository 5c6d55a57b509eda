#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 7; its controls and work arrive with the step that builds it.
class TFPage7 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage7(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
