#pragma once

#include "gui/TWizardPage.h"

#include <memory>

class AdapterSource;
namespace Ui {
class TFPage3;
}

// Wizard page 3: the PC's wired adapters, the choice of the one cabled to the terminal and its
// current settings.
class TFPage3 : public TWizardPage
{
    Q_OBJECT
public:
    TFPage3(PageContext& context, QWidget* parent);
    ~TFPage3() override;

    void Enter(bool back) override;
    void Leave(bool back) override;

    // Where the adapters come from (the system unless a test sets another source).
    void SetAdapterSource(std::unique_ptr<AdapterSource> source);
    // Where the page reads the adapters (the system's unless a test set another).
    AdapterSource& Source();

    // The next terminal of a batch: its next listing picks this adapter (system name) if it is listed, so
    // Next takes it with one click.
    void OfferAdapter(const QString& adapterName) { offer_ = adapterName; }

    void GetInterfacesList();
    void DeviceDblClick();
    void EDNSChange();
    void LeaveAdapterPage(bool back);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the selected adapter's settings and Next; false when no listed adapter is selected.
    bool TakeSelected();

    std::unique_ptr<Ui::TFPage3> ui;
    std::unique_ptr<AdapterSource> source_;
    QString offer_;
};
