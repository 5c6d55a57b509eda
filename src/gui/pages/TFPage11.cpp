#include "TFPage11.h"

#include "Dialogs.h"
#include "PageStyle.h"
#include "session/Session.h"
#include "PageContext.h"
#include "ui_TFPage11.h"
#include "wizard/ConfigChoices.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

using ChoiceRules::PortPair;

namespace {
const QString kRed = QStringLiteral("QLineEdit { background-color: #ff6060; }");

QString Link(const QString& url, const QString& text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
}
} // namespace

TFPage11::TFPage11(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage11>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    pairs_ = {{{PortPair::Torrent, ui->TcpUdpEdit, ui->TcpUdpEditMax},
               {PortPair::DcTcp, ui->TcpEdit, ui->TcpEditMax},
               {PortPair::DcUdp, ui->UdpEdit, ui->UdpEditMax}}};
    for (const Pair& p : pairs_) {
        connect(p.min, &QLineEdit::textChanged, this, [this, p](const QString& text) { MinChanged(p, text); });
        connect(p.max, &QLineEdit::textChanged, this, [this, p](const QString& text) { MaxChanged(p, text); });
        p.min->installEventFilter(this);
        p.max->installEventFilter(this);
    }
    const Settings& settings = ctx.session().settings;
    ui->LinkTorrent->setText(Link(settings.helpTorrentUrl, QStringLiteral("Порты uTorrent")));
    ui->LinkDc->setText(Link(settings.helpDcUrl, QStringLiteral("Настройка DC++")));
    for (QLabel* link : {ui->LinkTorrent, ui->LinkDc}) {
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(link, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    }
}

TFPage11::~TFPage11() = default;

void TFPage11::Enter(bool)
{
    // Each assignment that changes a field runs its change, so a minimum lands in its maximum too.
    const TDevice& device = ctx.session().EnsureDevice();
    for (const Pair& p : pairs_)
        p.min->setText(ConfigChoices::PortMin(device, p.pair));
}

void TFPage11::MinChanged(const Pair& p, const QString& text)
{
    const auto result = ConfigChoices::PortMinChanged(ctx.session().EnsureDevice(), p.pair, text);
    if (result.rejected) {
        ctx.dialogs().ErrorBox(ChoiceRules::PortErrorCaption, ChoiceRules::PortMessage(p.pair, false));
        p.min->clear();
    } else if (result.copyToMax) {
        p.max->setText(text);
    }
}

void TFPage11::MaxChanged(const Pair& p, const QString& text)
{
    const auto result = ConfigChoices::PortMaxChanged(ctx.session().EnsureDevice(), p.pair, text);
    if (!result.judged)
        return;
    p.max->setStyleSheet(result.red ? kRed : QString());
    ctx.ShowNextButton(result.nextVisible);
    if (result.rejected) {
        ctx.dialogs().ErrorBox(ChoiceRules::PortErrorCaption, ChoiceRules::PortMessage(p.pair, true));
        p.max->clear();
    }
}

bool TFPage11::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool mainDigit =
            key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9 && !(key->modifiers() & Qt::KeypadModifier);
        const bool focusKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Digits of the main keyboard and Backspace only: arrows, Delete, the numeric pad and pasting do nothing.
        if (!mainDigit && key->key() != Qt::Key_Backspace && !focusKey)
            return true;
    }
    return TWizardPage::eventFilter(watched, event);
}
