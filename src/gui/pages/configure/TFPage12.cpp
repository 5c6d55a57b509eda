#include "gui/pages/configure/TFPage12.h"

#include "gui/Art.h"
#include "gui/pages/PageStyle.h"
#include "core/session/Session.h"
#include "gui/PageContext.h"
#include "ui_TFPage12.h"
#include "core/configure/choices/ConfigSummary.h"

#include <QCheckBox>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <array>

namespace {
const QSize kPanel(250, 92);
// Where the KMB-2's second LAN port sits, and LAN 3 on the standard panel.
constexpr int kKmb2Lan2X = 68;
constexpr int kStandardLan2X = 99;

QPixmap Icon(const char* name, int size)
{
    return Art::Pixmap(QString::fromLatin1(name), QSize(size, size));
}

// The width a line edit draws its text in: inside its frame and margins, less its own 2 px a side and
// the cursor.
int TextRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
}
} // namespace

TFPage12::TFPage12(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage12>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    ui->ImageKmaRevA->setPixmap(Art::Pixmap(QStringLiteral("kma_rev_a"), kPanel));
    ui->ImageKmb2->setPixmap(Art::Pixmap(QStringLiteral("kmb2"), kPanel));
    ui->ImageKmbRevC->setPixmap(Art::Pixmap(QStringLiteral("kmb_rev_c"), kPanel));
    ui->ImageTorrent->setPixmap(Icon("utorrent", 16));
    ui->ImageDc->setPixmap(Icon("dcpp", 16));
    ui->ImageKmb2->hide();
    ui->PanelKmbRevC->hide();
    const std::array<QLineEdit*, 2> passwords{ui->Pass0Edit, ui->Pass1Edit};
    const std::array<QCheckBox*, 2> boxes{ui->HidePass0Box, ui->HidePass1Box};
    for (int tag = 0; tag < 2; ++tag)
        connect(boxes[tag], &QCheckBox::toggled, this, [this, edit = passwords[tag]](bool hide) {
            edit->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
            ShowValue(edit);
        });
    connect(ui->CBHidePass, &QCheckBox::toggled, this, [this](bool hide) {
        ui->PassEdit->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
        ShowValue(ui->PassEdit);
    });
    // The widest range the P2P page takes is shown whole, never elided.
    for (QLineEdit* edit : {ui->TcpUdpEdit, ui->TcpEdit, ui->UdpEdit})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("65535..65535")) + edit->width()
                              - TextRoom(edit));
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->installEventFilter(this); // a new width or echo mode shows the value anew
    // Summary boxes are looked at, not changed: only the password masks can be switched.
    ui->HidePass0Box->setEnabled(false);
    ui->HidePass1Box->setEnabled(false);
}

TFPage12::~TFPage12() = default;

bool TFPage12::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && values_.contains(edit) && event->type() == QEvent::Resize)
        ShowValue(edit);
    return TWizardPage::eventFilter(watched, event);
}

void TFPage12::SetValue(QLineEdit* edit, const QString& value)
{
    values_[edit] = value;
    ShowValue(edit);
}

void TFPage12::ShowValue(QLineEdit* edit)
{
    const QString value = values_.value(edit);
    const int room = TextRoom(edit);
    if (edit->echoMode() != QLineEdit::Normal || edit->fontMetrics().horizontalAdvance(value) <= room) {
        edit->setText(value);
        edit->setCursorPosition(0); // a masked value too long for the field shows its start
        edit->setToolTip(QString());
        return;
    }
    edit->setText(edit->fontMetrics().elidedText(value, Qt::ElideRight, room));
    edit->setToolTip(PageStyle::PlainToolTip(value));
}

void TFPage12::Fill(QLineEdit* edit, bool enabled, const QString& text)
{
    edit->setEnabled(enabled);
    SetValue(edit, text);
}

void TFPage12::Enter(bool)
{
    const Session& session = ctx.session();
    const ConfigSummary s = BuildConfigSummary(session.DevType, ctx.session().EnsureDevice());
    const bool revC = s.layout == PortLayout::KmbRevC;
    const bool kmb2 = s.layout == PortLayout::Kmb2;
    ui->PanelStandard->setVisible(!revC);
    ui->PanelKmbRevC->setVisible(revC);
    ui->ImageKmaRevA->setVisible(s.layout == PortLayout::Standard);
    ui->ImageKmb2->setVisible(kmb2);
    ui->LanP2Label->move(kmb2 ? kKmb2Lan2X : kStandardLan2X, ui->LanP2Label->y());

    const std::array<QLabel*, 2> phoneLabels = revC ? std::array<QLabel*, 2>{ui->LabelCPh1, ui->LabelCPh2}
                                                    : std::array<QLabel*, 2>{ui->Ph0Label, ui->Ph1Label};
    const std::array<QLabel*, 4> lanLabels =
        revC ? std::array<QLabel*, 4>{ui->LabelCLan1, ui->LabelCLan2, ui->LabelCLan3, ui->LabelCLan4}
             : std::array<QLabel*, 4>{ui->LanP0Label, ui->LanP1Label, ui->LanP2Label, ui->LanP3Label};
    for (int i = 0; i < 2; ++i) {
        phoneLabels[i]->setText(s.phoneLabels[i]);
        phoneLabels[i]->setVisible(s.phoneLabelsVisible[i]);
    }
    for (int i = 0; i < 4; ++i) {
        lanLabels[i]->setText(s.lanLabels[i]);
        lanLabels[i]->setVisible(s.lanLabelsVisible[i]);
    }

    ui->GroupPhone0->setTitle(s.phoneCaptions[0]);
    ui->GroupPhone1->setTitle(s.phoneCaptions[1]);
    const std::array<QLabel*, 2> pictures{ui->ImagePhone0, ui->ImagePhone1};
    const std::array<QLineEdit*, 2> numbers{ui->NumPhone0Edit, ui->NumPhone1Edit};
    const std::array<QLineEdit*, 2> passwords{ui->Pass0Edit, ui->Pass1Edit};
    const std::array<QCheckBox*, 2> boxes{ui->HidePass0Box, ui->HidePass1Box};
    for (int i = 0; i < 2; ++i) {
        pictures[i]->setPixmap(Icon(s.phoneUsed[i] ? "phone_on" : "phone_off", 24));
        Fill(numbers[i], s.phoneUsed[i], s.phoneNumbers[i]);
        Fill(passwords[i], s.phoneUsed[i], s.phonePasswords[i]);
        boxes[i]->setEnabled(s.phoneUsed[i]);
    }
    Fill(ui->DomainEdit, s.domainEnabled, s.domain);

    ui->LoginEdit->setEnabled(s.internetEnabled);
    ui->PassEdit->setEnabled(s.internetEnabled);
    ui->CBHidePass->setEnabled(s.internetEnabled);
    if (s.internetEnabled) {
        SetValue(ui->LoginEdit, s.login);
        SetValue(ui->PassEdit, s.password);
    }

    SetValue(ui->TcpUdpEdit, s.torrentPorts);
    SetValue(ui->TcpEdit, s.dcTcpPorts);
    SetValue(ui->UdpEdit, s.dcUdpPorts);
    for (QLineEdit* edit : {ui->TcpUdpEdit, ui->TcpEdit, ui->UdpEdit})
        edit->setEnabled(s.p2pEnabled);

    // WiFi off greys the fields and leaves what an earlier visit showed.
    ui->ImageWiFi->setPixmap(Icon(s.wifiOn ? "wifi_on" : "wifi_off", 24));
    for (QLineEdit* edit : {ui->NameEdit, ui->SecurityName, ui->KeyEdit})
        edit->setEnabled(s.wifiOn);
    if (s.wifiOn) {
        SetValue(ui->NameEdit, s.ssid);
        SetValue(ui->SecurityName, s.securityName);
        SetValue(ui->KeyEdit, s.wifiKey);
    }
}
