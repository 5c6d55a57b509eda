#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 14; its controls and work arrive with the step that builds it.
class TFPage14 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage14(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
