#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 9: the two SIP telephone lines.
class TFPage9 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage9(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
