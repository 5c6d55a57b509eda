#include "gui/TMDialog.h"
#include "core/session/MakerSite.h"

#include "gui/Art.h"
#include "platform/CurlWebClient.h"
#include "gui/DisplayLoss.h"
#include "platform/EventServing.h"
#include "gui/GuiDialogs.h"
#include "platform/HostInfo.h"
#include "gui/pages/PageStyle.h"
#include "platform/RecordFile.h"
#include "gui/TAboutBox.h"
#include "gui/pages/start/TFMainPage.h"
#include "gui/pages/start/TFPage1.h"
#include "gui/pages/configure/TFPage10.h"
#include "gui/pages/configure/TFPage11.h"
#include "gui/pages/configure/TFPage12.h"
#include "gui/pages/configure/TFPage13.h"
#include "gui/pages/report/TFPage14.h"
#include "gui/pages/report/TFPage15.h"
#include "gui/pages/adapter/TFPage2.h"
#include "gui/pages/adapter/TFPage3.h"
#include "gui/pages/adapter/TFPage4.h"
#include "gui/pages/identify/TFPage5.h"
#include "gui/pages/update/TFPage6.h"
#include "gui/pages/configure/TFPage7.h"
#include "gui/pages/configure/TFPage8.h"
#include "gui/pages/configure/TFPage9.h"
#include "platform/TerminationSignals.h"
#include "core/app/Startup.h"
#include "core/app/WindowsVersion.h"
#include "core/diag/Diag.h"
#include "core/netsetup/KeptSettings.h"
#include "core/session/CloseSequence.h"
#include "gui/benchview/TBenchView.h"
#include "core/session/TerminalType.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <csignal>
#include <utility>

TMDialog::TMDialog(Session& session, DialogSink* dialogs, QWidget* parent)
    : QMainWindow(parent)
    , session_(session)
    , ownDialogs_(dialogs ? nullptr : std::make_unique<GuiDialogs>(this))
    , dialogs_(dialogs ? dialogs : ownDialogs_.get())
    , guard_(session, *this)
    , noting_(nullptr, record_.Identity())
{
    setObjectName(QStringLiteral("MDialog"));
    setWindowTitle(QStringLiteral("Обновление и настройка KMA/KMB"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Tahoma where the system has it, else DejaVu Sans. A missing first family is not named at all: Qt would
    // ask fontconfig for a substitute for it on every new font, a good part of the first window's time.
    static const bool tahoma = QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
    QFont font(tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans"));
    font.setFamilies(tahoma ? QStringList{QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}
                            : QStringList{QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);

    auto* fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    QAction* bench = fileMenu->addAction(QStringLiteral("Несколько терминалов…"));
    bench->setObjectName(QStringLiteral("NBench"));
    connect(bench, &QAction::triggered, this, [this] { OpenBench(); });
    QAction* kept = fileMenu->addAction(KeptSettings::MenuItem());
    kept->setObjectName(QStringLiteral("NKept"));
    connect(kept, &QAction::triggered, this, &TMDialog::RestoreKeptOnRequest);
    fileMenu->addSeparator();
    QAction* n6 = fileMenu->addAction(QStringLiteral("Выход"));
    n6->setObjectName(QStringLiteral("N6"));
    connect(n6, &QAction::triggered, this, &TMDialog::N6Click);
    auto* helpMenu = menuBar()->addMenu(QStringLiteral("Справка"));
    QAction* n3 = helpMenu->addAction(QStringLiteral("О программе"));
    n3->setObjectName(QStringLiteral("N3"));
    connect(n3, &QAction::triggered, this, &TMDialog::N3Click);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* stack = new QGridLayout(Panel2); // the pages, one over another
    stack->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Panel2, 1);

    BtnPanel = new QWidget(central);
    BtnPanel->setObjectName(QStringLiteral("BtnPanel"));
    BtnPanel->setFixedHeight(50);
    BtnReturn = new QPushButton(BtnPanel);
    BtnReturn->setObjectName(QStringLiteral("BtnReturn"));
    BtnReturn->setGeometry(24, 7, 32, 32);
    BtnReturn->setIcon(Art::Icon(QStringLiteral("back"), QSize(28, 28)));
    BtnReturn->setIconSize(QSize(28, 28));
    BtnNext = new QPushButton(BtnPanel);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->setGeometry(544, 7, 32, 32);
    BtnNext->setIcon(Art::Icon(QStringLiteral("next"), QSize(28, 28)));
    BtnNext->setIconSize(QSize(28, 28));
    BtnClose = new QPushButton(QStringLiteral("Обновить состояние"), BtnPanel);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(200, 7, 200, 32);
    QFont bold = font;
    bold.setPixelSize(13);
    bold.setBold(true);
    BtnClose->setFont(bold);
    BtnClose->hide();
    column->addWidget(BtnPanel);
    BtnPanel->hide();
    setCentralWidget(central);

    auto* signals = new TerminationSignals(this);
    connect(signals, &TerminationSignals::Requested, this, [this](int number) { guard_.RequestEnd(number); });
    DisplayLoss::Watch(this, [this] { return EndWithoutDisplay(); });

    auto curl = std::make_unique<CurlWebClient>(session_);
    // A request of work under the guard (page 13's writer) is given up once the program is being ended:
    // the restore waits for that work, not for a terminal that may no longer be reachable.
    curl->abandon = [this] { return guard_.Changing() && guard_.StopRequested(); };
    devConnect_ = std::move(curl);
    noting_.SetInner(devConnect_.get());
    SetWebDisconnect([this] { devConnect_->Disconnect(); });

    connect(BtnNext, &QPushButton::clicked, this, &TMDialog::BtnNextClick);
    connect(BtnReturn, &QPushButton::clicked, this, &TMDialog::BtnReturnClick);

    // Only the start page is built now: the others are built when first shown (or asked for), so the first
    // window comes up without making fifteen pages nobody has seen yet.
    Page(Pages::Start)->show();
    PageStyle::PlainTextLabels(this);
    SetOuterHeight(StartHeight);
}

TMDialog::~TMDialog()
{
    DisplayLoss::Unwatch(this);
    FormClose();
}

TWizardPage* TMDialog::Page(int index)
{
    TWizardPage*& page = pages_.at(index);
    if (page)
        return page;
    // Each page sees the window only as its PageContext.
    PageContext& context = *this;
    using namespace Pages;
    switch (index) {
    case Start: page = new TFMainPage(context, Panel2); break;
    case ResetAdvice: page = new TFPage1(context, Panel2); break;
    case AdapterOffer: page = new TFPage2(context, Panel2); break;
    case Adapters: page = new TFPage3(context, Panel2); break;
    case AdapterChange: {
        // Page 4 checks the other adapters against the list page 3 shows (built when first asked for).
        auto* change = new TFPage4(context, Panel2);
        change->SetAdapterSource(
            [this]() -> AdapterSource& { return static_cast<TFPage3*>(Page(Pages::Adapters))->Source(); });
        page = change;
        break;
    }
    case Identification: page = new TFPage5(context, Panel2); break;
    case Update: page = new TFPage6(context, Panel2); break;
    case PortRoles: page = new TFPage7(context, Panel2); break;
    case Internet: page = new TFPage8(context, Panel2); break;
    case Telephony: page = new TFPage9(context, Panel2); break;
    case Wifi: page = new TFPage10(context, Panel2); break;
    case P2p: page = new TFPage11(context, Panel2); break;
    case Summary: page = new TFPage12(context, Panel2); break;
    case Upload: page = new TFPage13(context, Panel2); break;
    case Report: page = new TFPage14(context, Panel2); break;
    case Farewell: page = new TFPage15(context, Panel2); break;
    }
    page->setObjectName(index == 0 ? QStringLiteral("FMainPage1") : QStringLiteral("FPage%1").arg(index, 2, 10, QLatin1Char('0')));
    // A terminal's or a file's text in a label never runs as markup.
    PageStyle::PlainTextLabels(page);
    // Hidden explicitly: a widget added to a shown layout would otherwise show itself.
    page->hide();
    static_cast<QGridLayout*>(Panel2->layout())->addWidget(page, 0, 0);
    return page;
}

void TMDialog::HideAllPages()
{
    for (TWizardPage* page : pages_)
        if (page)
            page->hide();
}

bool TMDialog::FormCreate()
{
    session_.NavLinks = DefaultNavTable();
    const QString warning = WindowsVersionWarning(HostInfo::QueryWindowsVersion());
    if (!warning.isEmpty() && !dialogs_->Question(QStringLiteral("Предупреждение"), warning, true))
        return false;
    Startup::ReadCatalogue(session_, *dialogs_);
    // A run killed in the middle of its change left the adapter in the terminal's subnet: offer to put
    // it back before anything else.
    static_cast<TFPage4*>(Page(Pages::AdapterChange))->RestoreLeftChanges();
    return true;
}

void TMDialog::SetOuterHeight(int height)
{
    outerHeight_ = height;
    // The height passed in includes the window frame, but setFixedSize takes the size without it,
    // hence the subtraction.
    setFixedSize(602, height - FrameHeight);
}

// The leading :: picks the free function; without it the name would resolve to this member.
// CurPage belongs to the session, so the free function is handed it from there.
void TMDialog::GoToPage(int target, bool back)
{
    ::GoToPage(*this, session_.NavLinks, session_.CurPage, target, back);
}

void TMDialog::ShowStartPage()
{
    SetOuterHeight(StartHeight);
    BtnPanel->hide();
    Page(Pages::Start)->show();
}

void TMDialog::HidePage(int page)
{
    if (page >= 0 && page < PageCount && pages_[page])
        pages_[page]->hide();
}

void TMDialog::ShowPage(int page)
{
    BtnPanel->show();
    Page(page)->show();
}

void TMDialog::ApplyLinks(const NavEntry& links)
{
    // The states keep what the link says, including the target in Tag, which the two click
    // handlers later read. The widgets are then set from the states and not from the link
    // directly.
    nextState_.Apply(links.Next);
    backState_.Apply(links.Back);
    for (auto [button, state] : {std::pair{BtnNext, &nextState_}, std::pair{BtnReturn, &backState_}}) {
        button->setEnabled(state->Enabled);
        button->setVisible(state->Visible);
    }
}

void TMDialog::LeaveHook(int page, bool back)
{
    if (page > 0 && page < PageCount)
        Page(page)->Leave(back);
}

void TMDialog::EntryHook(int page, bool back)
{
    Page(page)->Enter(back);
}

void TMDialog::PreviewPage(int page)
{
    HideAllPages();
    if (page == 0) {
        ShowStartPage();
        return;
    }
    SetOuterHeight(WizardHeight);
    ShowPage(page);
    ApplyLinks(session_.NavLinks[page]);
}

// Changes only the table. A button already on screen keeps its state and target until ApplyLinks
// runs for that page.
void TMDialog::SetNextLink(int page, bool enabled, int target)
{
    if (page >= 0 && page < PageCount)
        session_.NavLinks[page].Next = {enabled, target};
}

void TMDialog::SetBackLink(int page, bool enabled, int target)
{
    if (page >= 0 && page < PageCount)
        session_.NavLinks[page].Back = {enabled, target};
}

void TMDialog::ShowNextButton(bool visible)
{
    // The request goes through the state, and the widget follows the state's answer, so the two
    // stay in step.
    nextState_.Show(visible);
    BtnNext->setVisible(nextState_.Visible);
}

void TMDialog::ShowBackButton(bool visible)
{
    backState_.Show(visible);
    BtnReturn->setVisible(backState_.Visible);
}

void TMDialog::FMainPage1BtnConfigClick()
{
    ApplyConfigModeLinks(session_.NavLinks);
    session_.UpdateMode = false;
    SetOuterHeight(WizardHeight);
    Page(Pages::Start)->hide();
    Page(Pages::ResetAdvice)->show();
    GoToPage(Pages::ResetAdvice, false);
}

void TMDialog::FMainPage1BtnUpdateClick()
{
    SetOuterHeight(WizardHeight);
    Page(Pages::Start)->hide();
    Page(Pages::Identification)->show();
    ApplyUpdateModeLinks(session_.NavLinks);
    session_.UpdateMode = true;
    GoToPage(Pages::Identification, false);
}

void TMDialog::BtnNextClick()
{
    GoToPage(nextState_.Tag, false);
}

void TMDialog::BtnReturnClick()
{
    GoToPage(backState_.Tag, true);
}

void TMDialog::N6Click()
{
    // Once the session is marked as closing, the menu item does nothing.
    if (!session_.Closing)
        close();
}

void TMDialog::N3Click()
{
    TAboutBox box(session_.Catalogue, this);
    box.exec();
}

QString TMDialog::MakerSite()
{
    return MakerSiteSetting();
}

void TMDialog::OpenMakerSite()
{
    QDesktopServices::openUrl(QUrl(MakerSite()));
}

TBenchView* TMDialog::OpenBench()
{
    if (!bench_) {
        const QString type = session_.DevType.isEmpty() ? TerminalTypes().first().type : session_.DevType;
        bench_ = new TBenchView(*dialogs_, type, RecordPath(), this);
        bench_->RefreshAdapters();
        // The pages' choices once they have all been walked through (the summary or later): a page not
        // shown yet has not written its defaults into the record.
        bench_->pageChoices = [this]() -> std::optional<TBenchView::PageChoices> {
            if (!session_.Device || session_.DevType.isEmpty() || session_.CurPage < Pages::Summary)
                return std::nullopt;
            return TBenchView::PageChoices{session_.DevType, *session_.Device};
        };
        bench_->openPages = [this] {
            raise();
            activateWindow();
        };
        connect(bench_, &TBenchView::Finished, this, [this] {
            if (std::exchange(closeAfterBench_, false))
                close();
        });
    }
    bench_->show();
    bench_->raise();
    bench_->activateWindow();
    return bench_;
}

void TMDialog::closeEvent(QCloseEvent* event)
{
    if (bench_ && bench_->Running()) {
        // The bench's cables first: its view asks, ends their work and brings the adapters back; the
        // window closes once they are.
        event->ignore();
        bench_->close();
        closeAfterBench_ = bench_->Stopping();
        return;
    }
    if (guard_.CloseRunning()) {
        // The close sequence is running (a restore may be waiting on the adapter): not a second time.
        event->ignore();
        return;
    }
    // Cut in the middle of the firmware or the configuration, the terminal may not start again: the user
    // decides. A close that the program itself ends with (after a signal) is past this point already.
    const QString risk = guard_.CloseRisk();
    if (!risk.isEmpty() && !dialogs_->WarningQuestion(SessionGuard::RiskCaption(), risk)) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMDialog::FormClose()
{
    guard_.Close();
}

void TMDialog::CloseStarted()
{
    if (displayGone_)
        return;
    // No second close while the steps run: the close box goes away (changing flags hides the window).
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    if (wasVisible)
        show();
}

void TMDialog::EndProgram(int)
{
    // The close sequence has run; a close already under way refuses a second one.
    close();
    QCoreApplication::exit(SignalEndStatus);
}

int TMDialog::EndWithoutDisplay()
{
    // No window can be shown or waited for: the restore runs with its waits blocking, boxes go to the log.
    displayGone_ = true;
    WriteLog(QStringLiteral("Соединение с дисплеем потеряно: программа завершается, настройки адаптера "
                            "восстанавливаются без окна"));
    guard_.EndAbandoned(SIGHUP);
    return SignalEndStatus;
}

void TMDialog::ProcessEvents()
{
    EventServing::Serve(-1);
}

void TMDialog::SetDevConnect(std::unique_ptr<WebClient> client)
{
    // The assignment destroys the former client, so noting_ must be pointed at the new one
    // straight away.
    devConnect_ = std::move(client);
    noting_.SetInner(devConnect_.get());
}

void TMDialog::DisconnectWebClient()
{
    if (webDisconnect_)
        webDisconnect_();
}

void TMDialog::RestoreKeptOnRequest()
{
    // The restore hides the panel's buttons while it works, as page 4 does; the page in view keeps its own.
    const NavButtonState next = nextState_;
    const NavButtonState back = backState_;
    static_cast<TFPage4*>(Page(Pages::AdapterChange))->RestoreKeptOnRequest();
    if (guard_.StopRequested())
        return;
    nextState_ = next;
    backState_ = back;
    BtnNext->setVisible(next.Visible);
    BtnReturn->setVisible(back.Visible);
    if (session_.CurPage == Pages::Farewell)
        static_cast<TFPage15*>(Page(Pages::Farewell))->ShowKeptText();
}

void TMDialog::KeepAdapterChange(const std::shared_ptr<SIfcInfo>& saved)
{
    static_cast<TFPage4*>(Page(Pages::AdapterChange))->KeepChange(saved);
}

QString TMDialog::KeptAdapterText()
{
    return static_cast<TFPage4*>(Page(Pages::AdapterChange))->KeptText();
}

void TMDialog::RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved)
{
    if (!displayGone_) {
        HideAllPages();
        Page(Pages::AdapterChange)->show();
    }
    if (adapterRestore_)
        adapterRestore_(saved);
}

QString TMDialog::RecordPath() const
{
    return session_.settings.recordFile.isEmpty() ? RecordFile::DefaultPath() : session_.settings.recordFile;
}

bool TMDialog::AppendRecord()
{
    const QByteArray line = record_.Close(session_, QDateTime::currentDateTimeUtc(), QStringLiteral(KM_VERSION_STRING));
    // A relative path from the settings is resolved against the current directory, so the log and
    // the record name the full location.
    const QString path = QFileInfo(RecordPath()).absoluteFilePath();
    QString error;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        error = QStringLiteral("%1: не удалось создать папку").arg(folder);
    // When the folder could not be created, error is already set and the append is skipped, which
    // keeps the first reason.
    const bool ok = error.isEmpty() && RecordFile::Append(path, line, &error);
    // Both fields are written on either outcome, so nothing from an earlier attempt remains.
    record_.writtenTo = ok ? path : QString();
    record_.writeError = ok ? QString() : error;
    // The outcome of the run stays on screen and in the log whether or not the record took it.
    WriteLog(ok ? QStringLiteral("Запись о терминале добавлена в ") + path
                : QStringLiteral("Запись о терминале не сохранена: ") + error);
    return ok;
}

void TMDialog::TerminalIdentified()
{
    // The choices are applied once and then dropped, so identifying the same terminal again does
    // not write them a second time. Without a device they stay kept for the next call.
    if (kept_ && session_.Device) {
        kept_->ApplyTo(*session_.Device);
        kept_.reset();
    }
}

void TMDialog::NextTerminal()
{
    // The adapter the terminal before was reached through is offered first on the adapter page.
    QString adapter;
    if (session_.AdapterList)
        for (const auto& a : *session_.AdapterList)
            if (a && a->Selected)
                adapter = a->AdapterName;
    if (adapter.isEmpty() && session_.SavedAdapter)
        adapter = session_.SavedAdapter->AdapterName;
    std::optional<KeptChoices> kept;
    if (session_.Device)
        kept = KeptChoices::Take(*session_.Device);
    if (!guard_.NextTerminal())
        return;
    kept_ = kept;
    record_.Clear();
    static_cast<TFPage3*>(Page(Pages::Adapters))->OfferAdapter(adapter);
    static_cast<TFPage5*>(Page(Pages::Identification))->NewTerminal();
    static_cast<TFPage13*>(Page(Pages::Upload))->ResetRows();
    static_cast<TFPage14*>(Page(Pages::Report))->NewTerminal();
    BtnClose->hide();
    // The restore showed page 4; the adapter page comes next as any forward step shows a page.
    for (int i = 0; i < PageCount; ++i)
        if (i != session_.CurPage && pages_[i])
            pages_[i]->hide();
    GoToPage(Pages::Adapters, false);
}
