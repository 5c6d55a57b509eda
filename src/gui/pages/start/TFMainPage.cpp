#include "gui/pages/start/TFMainPage.h"

#include "gui/Art.h"
#include "gui/pages/PageStyle.h"
#include "gui/PageContext.h"
#include "core/session/TerminalType.h"
#include "ui_TFMainPage.h"

#include <QEvent>
#include <QMouseEvent>

TFMainPage::TFMainPage(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFMainPage>())
    , logic_(context.session(), &context.dialogs())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 13, true);
    ui->MainImage->setPixmap(Art::Pixmap(QStringLiteral("logo"), QSize(602, 64)));
    ui->MainImage->installEventFilter(this);
    const QSize icon(48, 48);
    ui->ImageInfo->setPixmap(Art::Pixmap(QStringLiteral("info"), icon));
    ui->ImageAtt->setPixmap(Art::Pixmap(QStringLiteral("att"), icon));
    ui->ImageOk->setPixmap(Art::Pixmap(QStringLiteral("ok"), icon));
    ui->RefusalText->setStyleSheet(QStringLiteral("color: #c62828;"));
    ui->RefusalText->setContentsMargins(16, 0, 16, 0);
    ui->RefusalText->hide();
    for (const auto& type : TerminalTypes())
        ui->ComboBoxDevice->addItem(type.type);
    ui->ComboBoxDevice->setCurrentIndex(-1);

    // Every pick applies the type, also a pick of the type already shown: it brings back the type's
    // default addresses.
    connect(ui->ComboBoxDevice, &QComboBox::activated, this, &TFMainPage::ComboBoxDeviceChange);
    connect(ui->ChangeBut, &QPushButton::clicked, this, &TFMainPage::ChangeButClick);
    connect(ui->DevAddr, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!syncing_) {
            logic_.SetDevAddr(text);
            SyncFromLogic();
        }
    });
    connect(ui->NetMask, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!syncing_) {
            logic_.SetNetMask(text);
            SyncFromLogic();
        }
    });
    connect(ui->CompAddr, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!syncing_) {
            logic_.SetCompAddr(text);
            SyncFromLogic();
        }
    });
    connect(ui->BtnUpdate, &QPushButton::clicked, this, [this] { ctx.FMainPage1BtnUpdateClick(); });
    connect(ui->BtnConfig, &QPushButton::clicked, this, [this] { ctx.FMainPage1BtnConfigClick(); });
    SyncFromLogic();
}

TFMainPage::~TFMainPage() = default;

void TFMainPage::ComboBoxDeviceChange(int index)
{
    if (index < 0)
        return;
    logic_.SelectType(ui->ComboBoxDevice->itemText(index));
    SyncFromLogic();
}

void TFMainPage::ChangeButClick()
{
    logic_.EnableEditing();
    SyncFromLogic();
}

void TFMainPage::SyncFromLogic()
{
    syncing_ = true;
    for (auto [edit, text] :
         {std::pair{ui->DevAddr, logic_.DevAddrText()}, std::pair{ui->NetMask, logic_.NetMaskText()},
          std::pair{ui->CompAddr, logic_.CompAddrText()}}) {
        if (edit->text() != text)
            edit->setText(text);
        edit->setEnabled(logic_.EditsEnabled());
    }
    using P = StartPageLogic::Picture;
    ui->ImageInfo->setVisible(logic_.ShownPicture() == P::Info);
    ui->ImageAtt->setVisible(logic_.ShownPicture() == P::Att);
    ui->ImageAtt->setToolTip(PageStyle::PlainToolTip(logic_.Refusal()));
    // The reason in words beside the fields too, not only in the picture's tooltip.
    ui->RefusalText->setText(logic_.Refusal());
    ui->RefusalText->setVisible(logic_.ShownPicture() == P::Att && !logic_.Refusal().isEmpty());
    ui->ImageOk->setVisible(logic_.ShownPicture() == P::Ok);
    ui->BtnConfig->setEnabled(logic_.ConfigEnabled());
    ui->BtnUpdate->setEnabled(logic_.UpdateEnabled());
    syncing_ = false;
}

bool TFMainPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->MainImage && event->type() == QEvent::MouseButtonPress) {
        ctx.OpenMakerSite();
        return true;
    }
    return TWizardPage::eventFilter(watched, event);
}

void TFMainPage::mousePressEvent(QMouseEvent* event)
{
    // A click on the page background opens the maker's site too (Label2Click). Labels and disabled
    // edits pass their presses up to the page; those are not clicks on the background.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()))
        ctx.OpenMakerSite();
    TWizardPage::mousePressEvent(event);
}
