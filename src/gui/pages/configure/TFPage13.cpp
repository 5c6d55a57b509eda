#include "gui/pages/configure/TFPage13.h"

#include "gui/Art.h"
#include "core/Dialogs.h"
#include "gui/PageContext.h"
#include "gui/pages/PageStyle.h"
#include "core/ProgramError.h"
#include "platform/RealClock.h"
#include "core/Texts.h"
#include "core/session/Navigation.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"
#include "core/web/WebClient.h"
#include "ui_TFPage13.h"
#include "core/record/WizardRecord.h"
#include "core/configure/writers/UploadContext.h"

#include <exception>

TFPage13::TFPage13(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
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
    for (int i = 0; i < StatusRowCount; ++i)
        firstTexts_[i] = rows_[i].status->text();
    ResetRows();
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TFPage13::TimerRebootTimer);
}

TFPage13::~TFPage13() = default;

namespace {

// The window's web client as the writer sees it: once the writer is told to stop, no request of it
// goes out any more (the one under way is given up by the client itself).
class StoppableWeb : public WebClient
{
public:
    explicit StoppableWeb(WebClient& web)
        : web_(web)
    {
    }
    void Stop() { stopped_ = true; }

    QString FetchPage(const QString& url) override
    {
        Check();
        const QString page = web_.FetchPage(url);
        Check();
        return page;
    }
    QString PostMultipartForm(const QString& url, const FormFields& fields) override
    {
        Check();
        QString page;
        if (MultipartMode()) {
            MultipartScope multipart(web_);
            page = web_.PostMultipartForm(url, fields);
        } else {
            page = web_.PostMultipartForm(url, fields);
        }
        Check();
        return page;
    }
    void Disconnect() override { web_.Disconnect(); }
    void SetBudget(int budgetMs) override { web_.SetBudget(budgetMs); }

private:
    void Check() const
    {
        if (stopped_)
            throw OperationCancelled();
    }
    WebClient& web_;
    bool stopped_ = false;
};

} // namespace

void TFPage13::ResetRows()
{
    for (int i = 0; i < StatusRowCount; ++i) {
        Row& r = rows_[i];
        r.caption->show();
        r.status->setText(firstTexts_[i]);
        r.status->show();
        r.icon->clear();
        r.icon->setProperty("ok", QVariant());
        r.icon->hide();
    }
    ui->ProgressReboot->setValue(0);
    ui->ProgressReboot->hide();
    RebootTicks = RebootWait();
}

void TFPage13::Enter(bool)
{
    // A terminal before this one (a batch) left its icons and hidden rows: each terminal starts afresh.
    timer_.stop();
    ResetRows();
    StoppableWeb web(ctx.DevConnect());
    UploadContext context{ctx.session(), web, ctx.dialogs(), ctx, *this, ProgramClock()};
    SessionGuard& guard = ctx.Guard();
    // The writer runs under the guard as the adapter change does: a close or a signal stops it first, and
    // the adapter's restore follows once it has returned. Closing by hand asks first.
    guard.SetCloseRisk(&UploadRun::CloseRisk);
    guard.RunChange(
        [&] {
            QString error;
            try {
                UploadRun::Run(context);
            } catch (const OperationCancelled&) {
                // Told to stop: the close or the signal goes on from here.
            } catch (const std::exception& e) {
                // The writer stopped: the rows stay as they were and the page stays.
                error = ExceptionText(e);
                if (!guard.StopRequested())
                    ctx.dialogs().ErrorBox(Texts::ProgramName, error);
            }
            // The terminal's line goes to the record before anything else happens to the adapter (a close
            // restores it right after this), whatever the outcome.
            ctx.Record().ConfigurationEnded(context.steps, ctx.session().ConfigSaved, guard.StopRequested(), error);
            ctx.AppendRecord();
            return true;
        },
        [&web] { web.Stop(); });
    guard.SetCloseRisk(nullptr);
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
    // Waiting for the reboot sends nothing: a close stops the wait at once.
    ctx.Guard().BeginOperation([this] { timer_.stop(); });
    timer_.start(ProgramClock().RealMs(1000));
}

void TFPage13::TimerRebootTimer()
{
    const bool over = RebootTicks.Tick();
    ui->ProgressReboot->setValue(std::min(RebootTicks.Ticks(), RebootWait::Maximum));
    if (!over)
        return;
    timer_.stop();
    ctx.Guard().EndOperation();
    ui->ProgressReboot->hide();
    MarkRow(StatusRow::Reboot, true);
    GoToReport();
}

void TFPage13::GoToReport()
{
    ctx.GoToPage(Pages::Report, false);
}
