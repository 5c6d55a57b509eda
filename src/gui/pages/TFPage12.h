#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 12; its controls and work arrive with the step that builds it.
class TFPage12 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage12(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
