#pragma once

#include "gui/TWizardPage.h"
#include "core/configure/choices/ChoiceRules.h"

#include <array>
#include <memory>

class QLineEdit;

namespace Ui {
class TFPage11;
}

// Wizard page 11: the port ranges the terminal forwards for uTorrent (TCP and UDP) and DC++ (TCP and UDP
// apart). Each value is checked while it is typed; a valid minimum is copied into its maximum.
class TFPage11 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage11(PageContext& context, QWidget* parent);
    ~TFPage11() override;
    void Enter(bool back) override;

private:
    struct Pair
    {
        ChoiceRules::PortPair pair;
        QLineEdit* min;
        QLineEdit* max;
    };
    void MinChanged(const Pair& pair, const QString& text);
    void MaxChanged(const Pair& pair, const QString& text);
    // The pair's maximum red when it lies below the minimum; Next only when no pair is incomplete or inverted.
    void ShowPairState(const Pair& pair);

    std::unique_ptr<Ui::TFPage11> ui;
    std::array<Pair, 3> pairs_{};
};
