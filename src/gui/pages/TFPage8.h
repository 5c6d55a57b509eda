#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 8: the Internet (PPPoE) login.
class TFPage8 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage8(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
