#include "gui/pages/configure/TFPage11.h"

#include "core/Dialogs.h"
#include "gui/pages/PageStyle.h"
#include "core/session/Session.h"
#include "gui/PageContext.h"
#include "ui_TFPage11.h"
#include "core/configure/choices/ConfigChoices.h"

#include <QDesktopServices>
#include <QRegularExpressionValidator>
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
        // Digits only, typed, pasted or dropped; the editing and selection keys do their usual work, so
        // a maximum copied from its minimum can be selected and typed over.
        for (QLineEdit* edit : {p.min, p.max})
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    const Settings& settings = ctx.session().settings;
    ui->LinkTorrent->setText(Link(settings.helpTorrentUrl, QStringLiteral("Порты uTorrent")));
    ui->LinkDc->setText(Link(settings.helpDcUrl, QStringLiteral("Настройка DC++")));
    for (QLabel* link : {ui->LinkTorrent, ui->LinkDc}) {
        link->setTextFormat(Qt::RichText);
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
    for (const Pair& p : pairs_)
        ShowPairState(p);
}

void TFPage11::ShowPairState(const Pair& p)
{
    const TDevice& device = ctx.session().EnsureDevice();
    p.max->setStyleSheet(ConfigChoices::PortPairRed(device, p.pair) ? kRed : QString());
    ctx.ShowNextButton(ConfigChoices::PortsNextVisible(device));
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
    ShowPairState(p);
}

void TFPage11::MaxChanged(const Pair& p, const QString& text)
{
    const auto result = ConfigChoices::PortMaxChanged(ctx.session().EnsureDevice(), p.pair, text);
    if (result.rejected) {
        ctx.dialogs().ErrorBox(ChoiceRules::PortErrorCaption, ChoiceRules::PortMessage(p.pair, true));
        p.max->clear(); // empties the record's maximum too
    }
    // Red and Next follow all three pairs as they now stand; an emptied maximum is no longer red.
    ShowPairState(p);
}
