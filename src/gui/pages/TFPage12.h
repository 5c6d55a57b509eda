#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 12: the summary of the chosen configuration.
class TFPage12 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage12(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
