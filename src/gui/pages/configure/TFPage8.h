#pragma once

#include "gui/TWizardPage.h"

#include <memory>

namespace Ui {
class TFPage8;
}

// Wizard page 8: the PPPoE login from the operator. Empty fields show the placeholder words "login" and
// "password", which a mouse click into the field removes and leaving it empty puts back.
class TFPage8 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage8(PageContext& context, QWidget* parent);
    ~TFPage8() override;
    void Enter(bool back) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFPage8> ui;
};
