#include "gui/pages/identify/TFPage5.h"
#include "core/ProgramError.h"
#include "core/Texts.h"

#include "gui/Art.h"
#include "core/Dialogs.h"
#include "gui/PageContext.h"
#include "core/session/Session.h"
#include "core/session/Pages.h"
#include "core/session/ResetAdvice.h"
#include "core/session/TerminalChoice.h"
#include "core/record/WizardRecord.h"
#include "core/identify/Identification.h"
#include "core/identify/IdentificationRun.h"
#include "core/identify/TerminalContext.h"
#include "core/identify/UpdateDecision.h"
#include "core/web/WebClient.h"
#include "core/session/WizardHost.h"
#include "ui_TFPage5.h"

#include <QDateTime>
#include <exception>

// The window's buttons and links for the terminal steps; the page is repainted before events run.
class TFPage5::Host : public WizardHost
{
public:
    Host(PageContext& context, TFPage5& page)
        : ctx_(context)
        , page_(page)
    {
    }
    void ShowNextButton(bool visible) override { ctx_.ShowNextButton(visible); }
    void ShowBackButton(bool visible) override { ctx_.ShowBackButton(visible); }
    void SetNextLink(int page, bool enabled, int target) override { ctx_.SetNextLink(page, enabled, target); }
    void SetBackLink(int page, bool enabled, int target) override { ctx_.SetBackLink(page, enabled, target); }
    void ProcessEvents() override
    {
        page_.ShowState();
        ctx_.ProcessEvents();
    }

private:
    PageContext& ctx_;
    TFPage5& page_;
};

namespace {

// The update road skips the adapter pages: a terminal out of reach is most often one in another subnet.
const QString UpdateModeNote =
    QStringLiteral("В режиме «Обновление ПО терминала» настройки адаптера не меняются: компьютер уже должен иметь "
                   "адрес в подсети терминала (%1, маска %2). Иначе вернитесь на начальную страницу и выберите "
                   "«Настройка терминала»: мастер сам переведёт адаптер в подсеть терминала.");

QString PictureOf(const QString& type)
{
    const auto advice = ResetAdviceFor(type);
    if (advice && advice->picture == ResetAdvice::Picture::Kmb2)
        return QStringLiteral("kmb2");
    if (advice && advice->picture == ResetAdvice::Picture::KmbRevC)
        return QStringLiteral("kmb_rev_c");
    return QStringLiteral("kma_rev_a");
}

} // namespace

TFPage5::TFPage5(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage5>())
{
    ui->setupUi(this);
    const QSize icon(36, 36);
    ui->ImageInfo->setPixmap(Art::Pixmap(QStringLiteral("info"), icon));
    ui->ImageOk->setPixmap(Art::Pixmap(QStringLiteral("ok"), icon));
    ui->ImageAtt->setPixmap(Art::Pixmap(QStringLiteral("att"), icon));
    ui->Image1->setPixmap(Art::Pixmap(PictureOf(QString()), QSize(230, 84)));
    connect(ui->BtnUpdate, &QPushButton::clicked, this, &TFPage5::FPage05BtnUpdateClick);
    ShowState();
}

TFPage5::~TFPage5() = default;

void TFPage5::ShowState()
{
    ui->DevText->setText(state_.DevText);
    ui->VersionText->setText(state_.VersionText);
    ui->AttText->setText(state_.AttText);
    ui->BtnUpdate->setText(state_.BtnUpdateCaption);
    ui->BtnUpdate->setEnabled(state_.BtnUpdateEnabled);
    ui->GBUpdateInfo->setVisible(state_.GBUpdateInfoVisible);
    ui->ImageInfo->setVisible(state_.picture == Page5State::Picture::Info);
    ui->ImageOk->setVisible(state_.picture == Page5State::Picture::Ok);
    ui->ImageAtt->setVisible(state_.picture == Page5State::Picture::Att);
}

void TFPage5::Enter(bool)
{
    // A nested entry while the requests of this one wait would interleave two runs.
    if (running_)
        return;
    running_ = true;
    ui->Image1->setPixmap(Art::Pixmap(PictureOf(ctx.session().DevType), QSize(230, 84)));
    Host host(ctx, *this);
    WebClient& web = ctx.DevConnect();
    TerminalContext context{ctx.session(), web, ctx.dialogs(), host, state_, ident_};
    Identification identification(context);
    // Identification with its probes has an overall time limit, however slowly the terminal answers; the
    // pages after it have none.
    ctx.Record().IdentificationStarting(QDateTime::currentDateTimeUtc());
    IdentificationRun::Result result;
    try {
        result = IdentificationRun::Run(identification, context, ctx.session().settings.identifyBudgetMs, true);
    } catch (const OperationCancelled&) {
        // The program is being ended: nothing more to show.
        result.exception = QStringLiteral("identification was stopped");
    }
    if (result.outcome == Identification::Outcome::FetchFailed && !result.budgetExceeded &&
        result.exception.isEmpty() && ctx.session().UpdateMode) {
        state_.AttText = UpdateModeNote.arg(ctx.session().my_ip_addr, ctx.session().my_mask);
        state_.picture = Page5State::Picture::Att;
    }
    const bool found = result.Found();
    const QString error = result.RecordError();
    ctx.Record().Identified(ctx.session(), state_.DevText, state_.VersionText, found, error);
    if (found)
        ctx.TerminalIdentified();
    lastProbe_ = identification.ProbeClass();
    lastChain_ = identification.Chain();
    ShowState();
    running_ = false;
}

void TFPage5::NewTerminal()
{
    state_ = Page5State();
    ident_ = IdentificationState();
    // Counted as gathered for the start page's choice: identification must not take the next terminal for
    // another type and start the configuration pages afresh, the choices are kept.
    ident_.Terminal = TerminalChoice::Count();
    lastProbe_.clear();
    lastChain_.clear();
    ShowState();
}

void TFPage5::FPage05BtnUpdateClick()
{
    if (UpdateDecision::ConfirmUpdate(ctx.session(), ctx.dialogs()))
        ctx.GoToPage(Pages::Update, false);
}
