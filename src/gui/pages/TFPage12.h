#pragma once

#include "TWizardPage.h"

#include <memory>

namespace Ui {
class TFPage12;
}

// Wizard page 12: every configuration choice, read-only, rebuilt from the terminal record on each show
// before the upload page writes them into the terminal.
class TFPage12 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage12(PageContext& context, QWidget* parent);
    ~TFPage12() override;
    void Enter(bool back) override;

private:
    std::unique_ptr<Ui::TFPage12> ui;
};
