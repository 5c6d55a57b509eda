#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 6: the firmware update.
class TFPage6 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage6(PageContext& context, QWidget* parent);
    void Enter(bool back) override;

private:
    QLabel* Label1;
};
