#include "gui/pages/start/TFPage1.h"

#include "gui/Art.h"
#include "gui/pages/PageStyle.h"
#include "gui/PageContext.h"
#include "core/session/Session.h"
#include "core/session/ResetAdvice.h"
#include "ui_TFPage1.h"

TFPage1::TFPage1(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage1>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 12, false);
    PageStyle::SetFont(ui->Label2, 12, false);
    // Each back panel at its drawing's own size, so that its rightmost socket and label stay whole.
    ui->ImageKmaRevA->setPixmap(Art::Pixmap(QStringLiteral("kma_rev_a"), QSize(320, 110)));
    ui->ImageKmb2->setPixmap(Art::Pixmap(QStringLiteral("kmb2"), QSize(300, 110)));
    ui->ImageKmbRevC->setPixmap(Art::Pixmap(QStringLiteral("kmb_rev_c"), QSize(320, 110)));
    ui->ImageKmb2->hide();
    ui->ImageKmbRevC->hide();
}

TFPage1::~TFPage1() = default;

void TFPage1::Enter(bool)
{
    const auto advice = ResetAdviceFor(ctx.session().DevType);
    if (!advice)
        return;
    ui->Label1->setText(advice->label1);
    ui->Label2->setText(advice->label2);
    ui->ImageKmaRevA->setVisible(advice->picture == ResetAdvice::Picture::KmaRevA);
    ui->ImageKmb2->setVisible(advice->picture == ResetAdvice::Picture::Kmb2);
    ui->ImageKmbRevC->setVisible(advice->picture == ResetAdvice::Picture::KmbRevC);
}
