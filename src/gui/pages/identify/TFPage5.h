#pragma once

#include "gui/TWizardPage.h"
#include "core/identify/IdentificationState.h"
#include "core/identify/Page5State.h"

#include <QList>
#include <memory>

namespace Ui {
class TFPage5;
}

// Wizard page 5: identifies the terminal and its firmware on every entry, shows the update verdict and
// rewires the configuration pages the terminal allows. The work itself is Identification's.
class TFPage5 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage5(PageContext& context, QWidget* parent);
    ~TFPage5() override;
    void Enter(bool back) override;

    const Page5State& State() const { return state_; }
    // The next terminal of a batch: nothing identification told of the terminal before is kept.
    void NewTerminal();
    const IdentificationState& Flags() const { return ident_; }
    const QString& LastProbe() const { return lastProbe_; }
    const QList<int>& LastChain() const { return lastChain_; }

public Q_SLOTS:
    // The update button: to page 6, after the version-crossing question where it applies.
    void FPage05BtnUpdateClick();

private:
    class Host;
    // Puts the page state into the widgets.
    void ShowState();

    std::unique_ptr<Ui::TFPage5> ui;
    Page5State state_;
    IdentificationState ident_; // lives as long as the window: once per program run
    QString lastProbe_;
    QList<int> lastChain_;
    bool running_ = false;
};
