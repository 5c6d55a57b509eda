#pragma once

#include "gui/TWizardPage.h"

#include <memory>

namespace Ui {
class TFPage10;
}
namespace ConfigChoices {
struct WifiModeView;
}

// Wizard page 10: WiFi on or off and, when on, the network name, the security mode and the access key,
// with a generator for random keys. Next shows only when the input fits the chosen mode.
class TFPage10 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage10(PageContext& context, QWidget* parent);
    ~TFPage10() override;
    void Enter(bool back) override;
    void Leave(bool back) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BtnOnOffClick();
    void SecModeBoxChange(int mode);
    void KeyGenButtonClick();
    void ShowWifiState(bool on);
    void UpdateNext();
    // The security mode's hint (red where the mode is weak) and whether the key can be typed or made.
    void ShowModeLook(const ConfigChoices::WifiModeView& look, bool keyEnabled);

    std::unique_ptr<Ui::TFPage10> ui;
    bool filteringKey_ = false; // a typed key is being delivered to the name field
};
