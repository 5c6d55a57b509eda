#include "TFPage15.h"

#include "Art.h"
#include "PageStyle.h"
#include "PageContext.h"
#include "session/MakerSite.h"
#include "session/Session.h"
#include "ui_TFPage15.h"

#include "provision/WizardRecord.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFPage15::TFPage15(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage15>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Thank, 16, true);
    ui->MainImage->setPixmap(Art::Pixmap(QStringLiteral("logo"), QSize(560, 90)));
    const QString site = MakerSiteSetting();
    ui->SiteLabel->setTextFormat(Qt::RichText);
    ui->SiteLabel->setText(QStringLiteral("<span style=\"color:blue\">%1</span>").arg(site.toHtmlEscaped()));
    ui->MainImage->installEventFilter(this);
    ui->SiteLabel->installEventFilter(this);

    // The bench: where this terminal's line of the record went, and the way on to the next terminal.
    auto* record = new QLabel(this);
    record->setObjectName(QStringLiteral("RecordText"));
    record->setAlignment(Qt::AlignCenter);
    record->setWordWrap(true);
    record->setTextFormat(Qt::PlainText);
    auto* next = new QPushButton(QStringLiteral("Следующий терминал"), this);
    next->setObjectName(QStringLiteral("BtnNextTerminal"));
    QFont bold = next->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    next->setFont(bold);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        box->addWidget(record);
        box->addWidget(next, 0, Qt::AlignHCenter);
    }
    connect(next, &QPushButton::clicked, this, &TFPage15::BtnNextTerminalClick);
}

TFPage15::~TFPage15() = default;

void TFPage15::Enter(bool)
{
    // Page 14 shows and enables this shared button, so it is put away here.
    ctx.CloseButton()->hide();
    ctx.CloseButton()->setEnabled(false);
    auto* record = findChild<QLabel*>(QStringLiteral("RecordText"));
    const WizardRecord& r = ctx.Record();
    if (!r.writeError.isEmpty()) {
        record->setStyleSheet(QStringLiteral("color: #c62828;"));
        record->setText(QStringLiteral("Запись о терминале не сохранена: ") + r.writeError);
    } else {
        // Clears the red that a failed write for an earlier terminal may have left. With neither
        // an error nor a path, the line is empty.
        record->setStyleSheet(QString());
        record->setText(r.writtenTo.isEmpty() ? QString() : QStringLiteral("Запись о терминале добавлена в ") + r.writtenTo);
    }
}

void TFPage15::BtnNextTerminalClick()
{
    ctx.NextTerminal();
}

void TFPage15::MainImageClick()
{
    ctx.OpenMakerSite();
}

bool TFPage15::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on release and consumes the event; other events go to the base class.
    if (event->type() == QEvent::MouseButtonRelease && (watched == ui->MainImage || watched == ui->SiteLabel)) {
        MainImageClick();
        return true;
    }
    return TWizardPage::eventFilter(watched, event);
}
