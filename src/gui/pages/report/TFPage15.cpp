#include "gui/pages/report/TFPage15.h"

#include "gui/Art.h"
#include "gui/pages/PageStyle.h"
#include "gui/PageContext.h"
#include "core/session/MakerSite.h"
#include "core/session/Session.h"
#include "ui_TFPage15.h"

#include "core/record/WizardRecord.h"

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
    // The adapter a written configuration left in the terminal's subnet: its old settings and the way back.
    auto* kept = new QLabel(this);
    kept->setObjectName(QStringLiteral("KeptText"));
    kept->setAlignment(Qt::AlignCenter);
    kept->setWordWrap(true);
    kept->setTextFormat(Qt::PlainText);
    kept->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout())) {
        box->addWidget(kept);
        box->addWidget(record);
        box->addWidget(next, 0, Qt::AlignHCenter);
    }
    connect(next, &QPushButton::clicked, this, &TFPage15::BtnNextTerminalClick);
}

TFPage15::~TFPage15() = default;

void TFPage15::Enter(bool)
{
    ctx.CloseButton()->hide();
    ctx.CloseButton()->setEnabled(false);
    ShowKeptText();
    auto* record = findChild<QLabel*>(QStringLiteral("RecordText"));
    const WizardRecord& r = ctx.Record();
    if (!r.writeError.isEmpty()) {
        record->setStyleSheet(QStringLiteral("color: #c62828;"));
        record->setText(QStringLiteral("Запись о терминале не сохранена: ") + r.writeError);
    } else {
        record->setStyleSheet(QString());
        record->setText(r.writtenTo.isEmpty() ? QString() : QStringLiteral("Запись о терминале добавлена в ") + r.writtenTo);
    }
    // An empty line would take the room the words above need.
    record->setVisible(!record->text().isEmpty());
}

void TFPage15::ShowKeptText()
{
    auto* kept = findChild<QLabel*>(QStringLiteral("KeptText"));
    const QString keptText = ctx.KeptAdapterText();
    kept->setText(keptText);
    kept->setVisible(!keptText.isEmpty());
    // Every line of it: the layout would give a wrapped label only the height of its first guess.
    const int margins = layout() ? layout()->contentsMargins().left() + layout()->contentsMargins().right() : 0;
    kept->setMinimumHeight(keptText.isEmpty() ? 0 : kept->heightForWidth(width() - margins));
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
    if (event->type() == QEvent::MouseButtonRelease && (watched == ui->MainImage || watched == ui->SiteLabel)) {
        MainImageClick();
        return true;
    }
    return TWizardPage::eventFilter(watched, event);
}
