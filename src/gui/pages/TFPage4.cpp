#include "TFPage4.h"

#include "NetPlatform.h"
#include "PageStyle.h"
#include "RealClock.h"
#include "TMDialog.h"
#include "TerminationSignals.h"
#include "ui_TFPage4.h"

#include <QCoreApplication>

TFPage4::TFPage4(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , ui(std::make_unique<Ui::TFPage4>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    for (QWidget* w : {ui->Label2, ui->Label3, ui->MainResLabel, ui->DnsResLabel})
        PageStyle::SetFont(w, 13, true);
    dlg.SetAdapterRestore([this] { RestoreAdapterInfo(); });
    signals_ = new TerminationSignals(this);
    connect(signals_, &TerminationSignals::Requested, this, [this] { TerminationRequested(); });
}

TFPage4::~TFPage4() = default;

void TFPage4::SetServices(std::unique_ptr<AdapterConfigurator> configurator, std::unique_ptr<EchoClient> echo)
{
    configurator_ = std::move(configurator);
    echo_ = std::move(echo);
    // The old setup holds references to the replaced services, so it is dropped and the next
    // Setup() call builds another on the new ones.
    setup_.reset();
}

AdapterSetup& TFPage4::Setup()
{
    if (!setup_) {
        if (!configurator_)
            configurator_ = NetPlatform::CreateConfigurator();
        if (!echo_)
            echo_ = NetPlatform::CreateEchoClient();
        setup_ = std::make_unique<AdapterSetup>(*configurator_, *echo_, ProgramClock(), dlg.dialogs(),
                                                static_cast<AdapterSetupView&>(*this));
    }
    return *setup_;
}

// The direction is ignored, so coming back to this page runs the change again.
void TFPage4::Enter(bool)
{
    SetAdapterInfo();
}

bool TFPage4::SetAdapterInfo()
{
    busy_ = true;
    const bool answered = Setup().SetAdapterInfo(dlg.session());
    busy_ = false;
    if (pendingRestore_) {
        // The close sequence ran inside the change (its waits serve events): the restore had to wait
        // until the change stopped, or the change's later steps would have undone it.
        const auto saved = std::move(pendingRestore_);
        Setup().RestoreAdapter(saved);
    }
    if (endPending_)
        EndProgram();
    return answered;
}

bool TFPage4::RestoreAdapterInfo()
{
    if (busy_) {
        pendingRestore_ = dlg.session().SavedAdapter;
        Setup().RequestStop();
        return false;
    }
    return Setup().RestoreAdapterInfo(dlg.session());
}

void TFPage4::TerminationRequested()
{
    if (busy_) {
        endPending_ = true;
        Setup().RequestStop();
        return;
    }
    EndProgram();
}

void TFPage4::EndProgram()
{
    endPending_ = false;
    // The close sequence restores the adapter; a close already under way refuses a second one.
    dlg.close();
    if (!dlg.session().Closing)
        dlg.FormClose();
    QCoreApplication::quit();
}

void TFPage4::SetTitle(const QString& text)
{
    ui->Label1->setText(text);
}

void TFPage4::SetMainRes(const QString& text)
{
    ui->MainResLabel->setText(text);
}

void TFPage4::SetDnsRes(const QString& text)
{
    ui->DnsResLabel->setText(text);
}

void TFPage4::ShowNext(bool visible)
{
    dlg.ShowNextButton(visible);
}

void TFPage4::ShowBack(bool visible)
{
    dlg.ShowBackButton(visible);
}
