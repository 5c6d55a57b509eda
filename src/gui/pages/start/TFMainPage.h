#pragma once

#include "gui/TWizardPage.h"
#include "core/session/StartPageLogic.h"

#include <memory>

namespace Ui {
class TFMainPage;
}

// The start page: terminal type, addresses and the two mode buttons. The checks live in
// StartPageLogic; this page mirrors its state onto the controls.
class TFMainPage : public TWizardPage
{
    Q_OBJECT
public:
    TFMainPage(PageContext& context, QWidget* parent);
    ~TFMainPage() override;

    StartPageLogic& Logic() { return logic_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ComboBoxDeviceChange(int index);
    void ChangeButClick();
    void SyncFromLogic();

    std::unique_ptr<Ui::TFMainPage> ui;
    StartPageLogic logic_;
    bool syncing_ = false;
};
