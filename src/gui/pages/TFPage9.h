#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 9; its controls and work arrive with the step that builds it.
class TFPage9 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage9(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
