#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 12: the summary of the chosen configuration.
class TFPage12 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage12(TMDialog& dialog, QWidget* parent);

private:
    QLabel* Label1;
};
