#include "gui/pages/configure/TFPage9.h"

#include "gui/Art.h"
#include "gui/pages/PageStyle.h"
#include "gui/pages/TerminalChars.h"
#include "core/session/Session.h"
#include "gui/PageContext.h"
#include "ui_TFPage9.h"
#include "core/configure/choices/ConfigChoices.h"

#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace {
QPixmap PhoneIcon(bool used)
{
    return Art::Pixmap(used ? QStringLiteral("phone_on") : QStringLiteral("phone_off"), QSize(48, 48));
}
} // namespace

TFPage9::TFPage9(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage9>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    numbers_ = {ui->NumPhone0Edit, ui->NumPhone1Edit};
    passwords_ = {ui->Pass0Edit, ui->Pass1Edit};
    hideBoxes_ = {ui->HidePass0Box, ui->HidePass1Box};
    images_ = {ui->Image0, ui->Image1};
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this);
    for (int tag = 0; tag < 2; ++tag) {
        numbers_[tag]->setValidator(digits);
        images_[tag]->setPixmap(PhoneIcon(false));
        connect(numbers_[tag], &QLineEdit::textChanged, this, [this, tag](const QString& text) {
            ConfigChoices::PhoneNumberChanged(ctx.session().EnsureDevice(), tag, text);
            Edited();
        });
        connect(passwords_[tag], &QLineEdit::textChanged, this, [this, tag](const QString& text) {
            if (RefuseTerminalChars(ctx, passwords_[tag], text, ctx.session().EnsureDevice().PhonePass[tag]))
                return;
            ConfigChoices::PhonePassChanged(ctx.session().EnsureDevice(), tag, text);
            Edited();
        });
        connect(hideBoxes_[tag], &QCheckBox::toggled, this, [this, tag](bool hide) {
            passwords_[tag]->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
        });
    }
    connect(ui->DomainEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (RefuseTerminalChars(ctx, ui->DomainEdit, text, ctx.session().EnsureDevice().SipDomain))
            return;
        ConfigChoices::SipDomainChanged(ctx.session().EnsureDevice(), text);
        Edited();
    });
}

TFPage9::~TFPage9() = default;

void TFPage9::Edited()
{
    ctx.ShowNextButton(ConfigChoices::PhonesNextVisible(ctx.session().EnsureDevice()));
}

void TFPage9::Enter(bool back)
{
    if (back)
        return;
    Session& session = ctx.session();
    TDevice& device = session.EnsureDevice();
    const auto view = ConfigChoices::PhonesShown(device, session.DevType);
    ui->Phone1->setTitle(view.captions[0]);
    ui->Phone2->setTitle(view.captions[1]);
    // The record is already as the page leaves it; filling the fields must not write it again.
    for (int tag = 0; tag < 2; ++tag) {
        const bool used = view.used[tag];
        const QSignalBlocker blockNumber(numbers_[tag]);
        const QSignalBlocker blockPassword(passwords_[tag]);
        images_[tag]->setPixmap(PhoneIcon(used));
        numbers_[tag]->setText(used ? device.PhoneNumber[tag] : QString());
        passwords_[tag]->setText(used ? device.PhonePass[tag] : QString());
        numbers_[tag]->setEnabled(used);
        passwords_[tag]->setEnabled(used);
        hideBoxes_[tag]->setEnabled(used);
    }
    {
        const QSignalBlocker blockDomain(ui->DomainEdit);
        ui->DomainEdit->setText(device.SipDomain);
        ui->DomainEdit->setEnabled(view.domainEnabled);
    }
    ctx.ShowNextButton(view.nextVisible);
}
