#pragma once

#include "gui/TWizardPage.h"

#include <memory>

namespace Ui {
class TFPage1;
}

// Wizard page 1: advice to reset the terminal to factory settings, with the type's back panel.
class TFPage1 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage1(PageContext& context, QWidget* parent);
    ~TFPage1() override;
    void Enter(bool back) override;

private:
    std::unique_ptr<Ui::TFPage1> ui;
};
