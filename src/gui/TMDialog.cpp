#include "TMDialog.h"
#include "session/MakerSite.h"

#include "Art.h"
#include "CurlWebClient.h"
#include "GuiDialogs.h"
#include "HostInfo.h"
#include "TAboutBox.h"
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
#include "catalogue/FirmwareCatalogue.h"
#include "diag/Diag.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TMDialog::TMDialog(Session& session, DialogSink* dialogs, QWidget* parent)
    : QMainWindow(parent)
    , session_(session)
    , ownDialogs_(dialogs ? nullptr : std::make_unique<GuiDialogs>(this))
    , dialogs_(dialogs ? dialogs : ownDialogs_.get())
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

    devConnect_ = std::make_unique<CurlWebClient>(session_);
    SetWebDisconnect([this] { devConnect_->Disconnect(); });

    connect(BtnNext, &QPushButton::clicked, this, &TMDialog::BtnNextClick);
    connect(BtnReturn, &QPushButton::clicked, this, &TMDialog::BtnReturnClick);

    pages_[0] = new TFMainPage(*this, Panel2);
    pages_[1] = new TFPage1(*this, Panel2);
    pages_[2] = new TFPage2(*this, Panel2);
    pages_[3] = new TFPage3(*this, Panel2);
    pages_[4] = new TFPage4(*this, Panel2);
    pages_[5] = new TFPage5(*this, Panel2);
    pages_[6] = new TFPage6(*this, Panel2);
    pages_[7] = new TFPage7(*this, Panel2);
    pages_[8] = new TFPage8(*this, Panel2);
    pages_[9] = new TFPage9(*this, Panel2);
    pages_[10] = new TFPage10(*this, Panel2);
    pages_[11] = new TFPage11(*this, Panel2);
    pages_[12] = new TFPage12(*this, Panel2);
    pages_[13] = new TFPage13(*this, Panel2);
    pages_[14] = new TFPage14(*this, Panel2);
    pages_[15] = new TFPage15(*this, Panel2);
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
    try {
        ReadFirmwareCatalogue(session_.FirmwareDir, session_.Catalogue);
    } catch (const CatalogueError& e) {
        dialogs_->ErrorBox(QStringLiteral("AutoUpdateKmaKmb"), QString::fromStdString(e.what()));
    }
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
    pages_[0]->show();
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
    pages_[0]->hide();
    pages_[1]->show();
    GoToPage(1, false);
}

void TMDialog::FMainPage1BtnUpdateClick()
{
    SetOuterHeight(WizardHeight);
    pages_[0]->hide();
    pages_[5]->show();
    ApplyUpdateModeLinks(session_.NavLinks);
    session_.UpdateMode = true;
    GoToPage(5, false);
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

void TMDialog::closeEvent(QCloseEvent* event)
{
    if (session_.Closing && !closeDone_) {
        // The close sequence is running (a restore may be waiting on the adapter): not a second time.
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMDialog::FormClose()
{
    if (closeDone_)
        return;
    // No second close while the steps run: the close box goes away (changing flags hides the window).
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    if (wasVisible)
        show();
    RunCloseSequence(session_, *this);
    closeDone_ = true;
}

void TMDialog::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void TMDialog::SetDevConnect(std::unique_ptr<WebClient> client)
{
    devConnect_ = std::move(client);
}

void TMDialog::DisconnectWebClient()
{
    if (webDisconnect_)
        webDisconnect_();
}

void TMDialog::RestoreAdapter()
{
    for (int i = 0; i < PageCount; ++i)
        pages_[i]->hide();
    pages_[4]->show();
    if (adapterRestore_)
        adapterRestore_();
}
