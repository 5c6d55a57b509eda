#pragma once

#include "gui/TWizardPage.h"
#include "core/netsetup/AdapterSetup.h"

#include <functional>
#include <memory>

class AdapterConfigurator;
class AdapterSource;
class EchoClient;
namespace Ui {
class TFPage4;
}

// Wizard page 4: the change of the chosen adapter into the terminal's subnet with the reachability
// check, and the restore of its saved settings when the program ends (close box, "Выход", Ctrl-C,
// SIGTERM) before a configuration was written; the window's guard decides when.
class TFPage4 : public TWizardPage, private AdapterSetupView
{
    Q_OBJECT
public:
    TFPage4(PageContext& context, QWidget* parent);
    ~TFPage4() override;

    void Enter(bool back) override;

    // The adapter commands and the pinger (the system's unless a test sets others).
    void SetServices(std::unique_ptr<AdapterConfigurator> configurator, std::unique_ptr<EchoClient> echo);
    // Where the settings to restore are kept until the restore (the system's folder unless a test sets
    // another).
    void SetRestoreStore(std::unique_ptr<RestoreStore> store);

    // Start-up: adapters an earlier run left changed (it was killed before its restore) are restored,
    // each after the user said yes. False when a restore failed.
    bool RestoreLeftChanges();
    // A written configuration made the change the intended one: its old settings stay as a kept record.
    void KeepChange(const std::shared_ptr<SIfcInfo>& saved);
    // The "Файл" menu's request: the kept settings of adapters are put back, each after the user said yes:
    // first those of the change this terminal's written configuration keeps, then the kept records of earlier
    // terminals and runs.
    void RestoreKeptOnRequest();
    // What the farewell page says of the adapter a written configuration keeps changed.
    QString KeptText();
    // Where the adapters of the PC are read, for the check of the other adapters and for the records left
    // behind: the adapter page's own source, so both see the same adapters (the system's unless a test
    // sets another).
    void SetAdapterSource(std::function<AdapterSource&()> source);

    // The change, under the window's guard: a close or a signal that arrives meanwhile stops it, and
    // the restore follows once it has returned.
    bool SetAdapterInfo();

private:
    void SetTitle(const QString& text) override;
    void SetMainRes(const QString& text) override;
    void SetDnsRes(const QString& text) override;
    void SetReason(const QString& text) override;
    void ShowNext(bool visible) override;
    void ShowBack(bool visible) override;
    AdapterSetup& Setup();
    // The change this terminal keeps, put back now when the user says yes; counted into `outcome`.
    void RestoreOwnKept(AdapterSetup::StaleOutcome& outcome);

    std::unique_ptr<Ui::TFPage4> ui;
    std::unique_ptr<AdapterConfigurator> configurator_;
    std::unique_ptr<EchoClient> echo_;
    std::unique_ptr<RestoreStore> store_;
    std::unique_ptr<AdapterSource> source_;
    std::unique_ptr<AdapterSetup> setup_;
};
