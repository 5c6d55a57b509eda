#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 13: the writing of the configuration into the terminal, area by area.
class TFPage13 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage13(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
