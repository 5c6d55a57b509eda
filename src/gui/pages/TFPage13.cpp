#include "TFPage13.h"

#include "Art.h"
#include "Dialogs.h"
#include "PageStyle.h"
#include "RealClock.h"
#include "TMDialog.h"
#include "session/Navigation.h"
#include "ui_TFPage13.h"
#include "upload/UploadContext.h"

#include <exception>

TFPage13::TFPage13(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , ui(std::make_unique<Ui::TFPage13>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    rows_ = {Row{ui->LabelPorts, ui->PortConfigState, ui->PortConfigStateImage},
             Row{ui->LabelInet, ui->InternetConfig, ui->InternetConfigImage},
             Row{ui->LabelSoft, ui->SoftConfig, ui->SoftConfigImage},
             Row{ui->LabelPhone, ui->PhoneConfig, ui->PhoneConfigImage},
             Row{ui->LabelWiFi, ui->WiFiConfig, ui->WiFiConfigImage},
             Row{ui->LabelApply, ui->Apply, ui->ApplyImage},
             Row{ui->LabelReboot, ui->Reboot, ui->RebootImage}};
    for (Row& r : rows_)
        r.icon->hide();
    ui->ProgressReboot->hide();
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TFPage13::TimerRebootTimer);
}

TFPage13::~TFPage13() = default;

void TFPage13::Enter(bool)
{
    UploadContext context{dlg.session(), dlg.DevConnect(), dlg.dialogs(), dlg, *this, ProgramClock()};
    try {
        UploadRun::Run(context);
    } catch (const std::exception& e) {
        // The writer stopped: the rows stay as they were and the page stays.
        dlg.dialogs().ErrorBox(QStringLiteral("AutoUpdateKmaKmb"), QString::fromUtf8(e.what()));
    }
}

void TFPage13::SetRowText(StatusRow row, const QString& text)
{
    RowOf(row).status->setText(text);
}

void TFPage13::MarkRow(StatusRow row, bool ok)
{
    RowOf(row).status->hide();
    ShowRowIcon(row, ok);
}

void TFPage13::HideRow(StatusRow row)
{
    RowOf(row).caption->hide();
    RowOf(row).status->hide();
}

void TFPage13::ShowRowIcon(StatusRow row, bool ok)
{
    QLabel* icon = RowOf(row).icon;
    icon->setPixmap(Art::Pixmap(ok ? QStringLiteral("ok") : QStringLiteral("fail"), QSize(32, 32)));
    icon->setProperty("ok", ok);
    icon->show();
}

void TFPage13::HideRebootProgress()
{
    ui->ProgressReboot->hide();
}

void TFPage13::StartRebootWait()
{
    SetRowText(StatusRow::Reboot, QStringLiteral("Перезагружается"));
    ui->ProgressReboot->show();
    timer_.start(ProgramClock().RealMs(1000));
}

void TFPage13::TimerRebootTimer()
{
    const bool over = RebootTicks.Tick();
    ui->ProgressReboot->setValue(std::min(RebootTicks.Ticks(), RebootWait::Maximum));
    if (!over)
        return;
    timer_.stop();
    ui->ProgressReboot->hide();
    MarkRow(StatusRow::Reboot, true);
    GoToReport();
}

void TFPage13::GoToReport()
{
    dlg.GoToPage(14, false);
}
