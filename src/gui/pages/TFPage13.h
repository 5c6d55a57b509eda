#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 13; its controls and work arrive with the step that builds it.
class TFPage13 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage13(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
