#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 10; its controls and work arrive with the step that builds it.
class TFPage10 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage10(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
