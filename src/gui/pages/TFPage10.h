#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 10: the WiFi network.
class TFPage10 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage10(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
