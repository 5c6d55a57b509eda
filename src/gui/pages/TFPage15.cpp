#include "TFPage15.h"

#include "Art.h"
#include "PageStyle.h"
#include "TMDialog.h"
#include "ui_TFPage15.h"

#include <QEvent>
#include <QPushButton>

TFPage15::TFPage15(TMDialog& dialog, QWidget* parent)
    : TWizardPage(dialog, parent)
    , ui(std::make_unique<Ui::TFPage15>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Thank, 16, true);
    ui->MainImage->setPixmap(Art::Pixmap(QStringLiteral("logo"), QSize(560, 90)));
    const QString site = TMDialog::MakerSite();
    ui->SiteLabel->setText(QStringLiteral("<span style=\"color:blue\">%1</span>").arg(site.toHtmlEscaped()));
    ui->MainImage->installEventFilter(this);
    ui->SiteLabel->installEventFilter(this);
}

TFPage15::~TFPage15() = default;

void TFPage15::Enter(bool)
{
    dlg.CloseButton()->hide();
    dlg.CloseButton()->setEnabled(false);
}

void TFPage15::MainImageClick()
{
    dlg.OpenMakerSite();
}

bool TFPage15::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == ui->MainImage || watched == ui->SiteLabel)) {
        MainImageClick();
        return true;
    }
    return TWizardPage::eventFilter(watched, event);
}
