#pragma once

#include "TWizardPage.h"

class QLabel;

// Wizard page 11: port forwarding for the file-sharing clients uTorrent and DC++.
class TFPage11 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage11(PageContext& context, QWidget* parent);

private:
    QLabel* Label1;
};
