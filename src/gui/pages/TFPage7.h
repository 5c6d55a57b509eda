#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 7: the role of each LAN and telephone port.
class TFPage7 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage7(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
