#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 11; its controls and work arrive with the step that builds it.
class TFPage11 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage11(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
