#pragma once

#include "gui/TWizardPage.h"

#include <memory>

namespace Ui {
class TFPage15;
}

// Wizard page 15: thanks, and the maker's site behind the logo and the address.
class TFPage15 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage15(PageContext& context, QWidget* parent);
    ~TFPage15() override;
    void Enter(bool back) override;
    void MainImageClick();
    // What the page says of the adapter a written configuration keeps changed, as it stands now.
    void ShowKeptText();
    // "Следующий терминал": the next terminal of a batch, same type and choices, from the adapter page.
    void BtnNextTerminalClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFPage15> ui;
};
