#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 8; its controls and work arrive with the step that builds it.
class TFPage8 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage8(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
