#include "gui/pages/configure/TFPage8.h"

#include "gui/pages/PageStyle.h"
#include "gui/pages/TerminalChars.h"
#include "core/session/Session.h"
#include "gui/PageContext.h"
#include "ui_TFPage8.h"
#include "core/configure/choices/ChoiceRules.h"
#include "core/configure/choices/ConfigChoices.h"

#include <QFocusEvent>

TFPage8::TFPage8(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage8>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    connect(ui->LoginEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!RefuseTerminalChars(ctx, ui->LoginEdit, text, ctx.session().EnsureDevice().PppoeLogin))
            ConfigChoices::PppoeLoginChanged(ctx.session().EnsureDevice(), text);
    });
    connect(ui->PassEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!RefuseTerminalChars(ctx, ui->PassEdit, text, ctx.session().EnsureDevice().PppoePass))
            ConfigChoices::PppoePassChanged(ctx.session().EnsureDevice(), text);
    });
    connect(ui->CBHidePass, &QCheckBox::toggled, this,
            [this](bool hide) { ui->PassEdit->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal); });
    ui->LoginEdit->installEventFilter(this);
    ui->PassEdit->installEventFilter(this);
}

TFPage8::~TFPage8() = default;

void TFPage8::Enter(bool back)
{
    if (!back)
        ConfigChoices::PppoeShown(ctx.session().EnsureDevice(), ui->LoginEdit->text(), ui->PassEdit->text());
}

bool TFPage8::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // The window losing the focus to a box (the refusal of a character) or a popup is not leaving the field:
    // the placeholder would come back under the user's typing.
    const bool left = event->type() == QEvent::FocusOut
                      && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason
                      && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
    if (edit && (event->type() == QEvent::MouseButtonPress || left)) {
        // Only a mouse click takes the placeholder away; Tab leaves it standing.
        const QString& placeholder =
            edit == ui->LoginEdit ? ChoiceRules::PppoeLoginPlaceholder : ChoiceRules::PppoePassPlaceholder;
        const QString text = event->type() == QEvent::MouseButtonPress
                                 ? ChoiceRules::TextAfterClick(edit->text(), placeholder)
                                 : ChoiceRules::TextAfterLeave(edit->text(), placeholder);
        if (text != edit->text())
            edit->setText(text); // the change writes the record
    }
    return TWizardPage::eventFilter(watched, event);
}
