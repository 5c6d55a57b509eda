#pragma once

#include "gui/TWizardPage.h"

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Ui {
class TFPage9;
}

// Wizard page 9: the SIP account of each phone port marked as a telephone on page 7 and the common SIP
// domain. Next shows only when every used port is complete.
class TFPage9 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage9(PageContext& context, QWidget* parent);
    ~TFPage9() override;
    void Enter(bool back) override;

private:
    void Edited();

    std::unique_ptr<Ui::TFPage9> ui;
    std::array<QLineEdit*, 2> numbers_{};
    std::array<QLineEdit*, 2> passwords_{};
    std::array<QCheckBox*, 2> hideBoxes_{};
    std::array<QLabel*, 2> images_{};
};
