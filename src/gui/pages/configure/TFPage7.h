#pragma once

#include "gui/TWizardPage.h"
#include "core/configure/choices/ConfigChoices.h"

#include <array>
#include <memory>

class QComboBox;

namespace Ui {
class TFPage7;
}

// Wizard page 7: the terminal's back panel with a list under each LAN and phone port saying what the
// port serves. Every change goes straight into the terminal record.
class TFPage7 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage7(PageContext& context, QWidget* parent);
    ~TFPage7() override;
    void Enter(bool back) override;

private:
    // The six lists of a layout in the order phone 1, phone 2, LAN 1 to 4.
    using Boxes = std::array<QComboBox*, 6>;
    void ShowLayout(PortLayout layout);
    static ConfigChoices::PortBoxes Read(const Boxes& boxes);
    static void Write(const Boxes& boxes, const ConfigChoices::PortBoxes& state);

    std::unique_ptr<Ui::TFPage7> ui;
    Boxes standardBoxes_{};
    Boxes revCBoxes_{};
    Boxes* boxes_ = &standardBoxes_;
    QString designNotice_;
    // The start page's choice count the lists were last set up for: another terminal starts from its
    // type's own layout, not from what the lists showed for the one before.
    int terminal_ = -1;
};
