#include "TMDialog.h"
#include "session/MakerSite.h"

#include "Art.h"
#include "CurlWebClient.h"
#include "GuiDialogs.h"
#include "HostInfo.h"
#include "TAboutBox.h"
#include "TerminationSignals.h"
#include "benchview/TBenchView.h"
#include "session/TerminalType.h"
#include "TFMainPage.h"
#include "TFPage1.h"
#include "TFPage10.h"
#include "TFPage11.h"
#include "TFPage12.h"
#include "TFPage13.h"
#include "TFPage14.h"
#include "TFPage15.h"
#include "TFPage2.h"
#include "TFPage3.h"
#include "TFPage4.h"
#include "TFPage5.h"
#include "TFPage6.h"
#include "TFPage7.h"
#include "TFPage8.h"
#include "TFPage9.h"
#include "app/Startup.h"
#include "app/WindowsVersion.h"
#include "diag/Diag.h"
#include "RecordFile.h"
#include "session/CloseSequence.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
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
    QFont font(QStringLiteral("Tahoma"));
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);

    auto* fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    QAction* bench = fileMenu->addAction(QStringLiteral("Несколько терминалов…"));
    bench->setObjectName(QStringLiteral("NBench"));
    connect(bench, &QAction::triggered, this, [this] { OpenBench(); });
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
    auto* stack = new QGridLayout(Panel2);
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

    auto curl = std::make_unique<CurlWebClient>(session_);
    // A request of work under the guard (page 13's writer) is given up once the program is being ended:
    // the restore waits for that work, not for a terminal that may no longer be reachable.
    curl->abandon = [this] { return guard_.Changing() && guard_.StopRequested(); };
    devConnect_ = std::move(curl);
    noting_.SetInner(devConnect_.get());
    SetWebDisconnect([this] { devConnect_->Disconnect(); });

    connect(BtnNext, &QPushButton::clicked, this, &TMDialog::BtnNextClick);
    connect(BtnReturn, &QPushButton::clicked, this, &TMDialog::BtnReturnClick);

    // Each page sees the window only as its PageContext.
    PageContext& context = *this;
    using namespace Pages;
    pages_[Start] = new TFMainPage(context, Panel2);
    pages_[ResetAdvice] = new TFPage1(context, Panel2);
    pages_[AdapterOffer] = new TFPage2(context, Panel2);
    pages_[Adapters] = new TFPage3(context, Panel2);
    pages_[AdapterChange] = new TFPage4(context, Panel2);
    pages_[Identification] = new TFPage5(context, Panel2);
    pages_[Update] = new TFPage6(context, Panel2);
    pages_[PortRoles] = new TFPage7(context, Panel2);
    pages_[Internet] = new TFPage8(context, Panel2);
    pages_[Telephony] = new TFPage9(context, Panel2);
    pages_[Wifi] = new TFPage10(context, Panel2);
    pages_[P2p] = new TFPage11(context, Panel2);
    pages_[Summary] = new TFPage12(context, Panel2);
    pages_[Upload] = new TFPage13(context, Panel2);
    pages_[Report] = new TFPage14(context, Panel2);
    pages_[Farewell] = new TFPage15(context, Panel2);
    for (int i = 0; i < PageCount; ++i) {
        pages_[i]->setObjectName(i == 0 ? QStringLiteral("FMainPage1") : QStringLiteral("FPage%1").arg(i, 2, 10, QLatin1Char('0')));
        stack->addWidget(pages_[i], 0, 0);
        pages_[i]->setVisible(i == 0);
    }
    SetOuterHeight(StartHeight);
}

TMDialog::~TMDialog()
{
    FormClose();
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
    static_cast<TFPage4*>(pages_[Pages::AdapterChange])->RestoreLeftChanges();
    return true;
}

void TMDialog::SetOuterHeight(int height)
{
    outerHeight_ = height;
    setFixedSize(602, height - FrameHeight);
}

void TMDialog::GoToPage(int target, bool back)
{
    ::GoToPage(*this, session_.NavLinks, session_.CurPage, target, back);
}

void TMDialog::ShowStartPage()
{
    SetOuterHeight(StartHeight);
    BtnPanel->hide();
    pages_[Pages::Start]->show();
}

void TMDialog::HidePage(int page)
{
    if (page >= 0 && page < PageCount)
        pages_[page]->hide();
}

void TMDialog::ShowPage(int page)
{
    BtnPanel->show();
    pages_[page]->show();
}

void TMDialog::ApplyLinks(const NavEntry& links)
{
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
        pages_[page]->Leave(back);
}

void TMDialog::EntryHook(int page, bool back)
{
    pages_[page]->Enter(back);
}

void TMDialog::PreviewPage(int page)
{
    for (int i = 0; i < PageCount; ++i)
        pages_[i]->hide();
    if (page == 0) {
        ShowStartPage();
        return;
    }
    SetOuterHeight(WizardHeight);
    ShowPage(page);
    ApplyLinks(session_.NavLinks[page]);
}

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
    pages_[Pages::Start]->hide();
    pages_[Pages::ResetAdvice]->show();
    GoToPage(Pages::ResetAdvice, false);
}

void TMDialog::FMainPage1BtnUpdateClick()
{
    SetOuterHeight(WizardHeight);
    pages_[Pages::Start]->hide();
    pages_[Pages::Identification]->show();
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
    QCoreApplication::quit();
}

void TMDialog::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void TMDialog::SetDevConnect(std::unique_ptr<WebClient> client)
{
    devConnect_ = std::move(client);
    noting_.SetInner(devConnect_.get());
}

void TMDialog::DisconnectWebClient()
{
    if (webDisconnect_)
        webDisconnect_();
}

void TMDialog::KeepAdapterChange(const std::shared_ptr<SIfcInfo>& saved)
{
    static_cast<TFPage4*>(pages_[Pages::AdapterChange])->KeepChange(saved);
}

void TMDialog::RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved)
{
    for (int i = 0; i < PageCount; ++i)
        pages_[i]->hide();
    pages_[Pages::AdapterChange]->show();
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
    const QString path = QFileInfo(RecordPath()).absoluteFilePath();
    QString error;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        error = QStringLiteral("%1: не удалось создать папку").arg(folder);
    const bool ok = error.isEmpty() && RecordFile::Append(path, line, &error);
    record_.writtenTo = ok ? path : QString();
    record_.writeError = ok ? QString() : error;
    // The outcome of the run stays on screen and in the log whether or not the record took it.
    WriteLog(ok ? QStringLiteral("Запись о терминале добавлена в ") + path
                : QStringLiteral("Запись о терминале не сохранена: ") + error);
    return ok;
}

void TMDialog::TerminalIdentified()
{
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
    static_cast<TFPage3*>(pages_[Pages::Adapters])->OfferAdapter(adapter);
    static_cast<TFPage5*>(pages_[Pages::Identification])->NewTerminal();
    static_cast<TFPage13*>(pages_[Pages::Upload])->ResetRows();
    static_cast<TFPage14*>(pages_[Pages::Report])->NewTerminal();
    BtnClose->hide();
    // The restore showed page 4; the adapter page comes next as any forward step shows a page.
    for (int i = 0; i < PageCount; ++i)
        if (i != session_.CurPage)
            pages_[i]->hide();
    GoToPage(Pages::Adapters, false);
}
