#include "gui/pages/configure/TFPage10.h"

#include "gui/Art.h"
#include "core/Dialogs.h"
#include "gui/pages/PageStyle.h"
#include "core/session/Session.h"
#include "gui/PageContext.h"
#include "ui_TFPage10.h"
#include "core/configure/choices/ChoiceRules.h"
#include "core/configure/choices/ConfigChoices.h"
#include "core/configure/choices/WifiKeyGenerator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QValidator>

namespace {
const QSize kPicture(71, 71);

// The name rule for whatever reaches the field besides typed keys: pasted and dropped text. A text with
// a refused character is not taken; one that only opens with a character that may not stand first is
// taken for editing (deleting the first letter of "a#b" must be possible) but does not let Next show.
class NameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        switch (ChoiceRules::WifiNameState(input)) {
        case ChoiceRules::NameState::Invalid:
            return Invalid;
        case ChoiceRules::NameState::Intermediate:
            return Intermediate;
        case ChoiceRules::NameState::Acceptable:
            break;
        }
        return Acceptable;
    }
};

// The key field takes printable ASCII only: no mode takes anything else.
class KeyValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        for (QChar c : input)
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                return Invalid;
        return Acceptable; // whether the mode takes it decides Next, not the field
    }
};

QString Paragraphs(const QStringList& paragraphs)
{
    QString html;
    for (const QString& p : paragraphs)
        html += QStringLiteral("<p style=\"margin:0; text-indent:18px\">%1</p>").arg(p.toHtmlEscaped());
    return html;
}
} // namespace

TFPage10::TFPage10(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage10>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    PageStyle::SetFont(ui->LabelInfo, 11, true);
    ui->LabelInfo->hide();
    for (QLabel* help : {ui->HelpName, ui->HelpMode, ui->HelpKey})
        help->setTextFormat(Qt::RichText);
    ui->HelpName->setText(
        Paragraphs({QStringLiteral("Имя сети может содержать цифры, латинские буквы и символы - _ . ! ; , # "
                                   "(символы не могут стоять первыми)."),
                    QStringLiteral("Максимальная длина параметра – 32 символа."),
                    QStringLiteral("При вводе учитывается регистр клавиатуры.")}));
    ui->HelpMode->setText(
        Paragraphs({QStringLiteral("Выкл. — не использовать шифрование для передачи данных, "
                                   "низкий  уровень безопасности, не рекомендуется."),
                    QStringLiteral("WEP — аутентификация WEP."), QStringLiteral("WPA — только аутентификация WPA."),
                    QStringLiteral("WPA2 — только аутентификация WPA2 – рекомендуемый тип."),
                    QStringLiteral("WPA и WPA2 — аутентификация WPA и WPA2.")}));
    ui->HelpKey->setText(Paragraphs({QStringLiteral("Позволяет получить доступ к зашифрованной беспроводной сети."),
                                     QStringLiteral("WEP-ключ – ключ 5 или 13 символов."),
                                     QStringLiteral("WPA-ключ – ключ из 8-63 символов.")}));
    // The help texts in a smaller font: whole within their groups at the window's size.
    for (QLabel* help : {ui->HelpName, ui->HelpMode, ui->HelpKey})
        PageStyle::SetFont(help, 10, false);
    ShowWifiState(false);

    connect(ui->BtnOnOff, &QToolButton::clicked, this, &TFPage10::BtnOnOffClick);
    connect(ui->SecModeBox, &QComboBox::activated, this, &TFPage10::SecModeBoxChange);
    connect(ui->KeyGenButton, &QPushButton::clicked, this, &TFPage10::KeyGenButtonClick);
    connect(ui->NameEdit, &QLineEdit::textChanged, this, &TFPage10::UpdateNext);
    connect(ui->NameEdit, &QLineEdit::editingFinished, this, [this] {
        ConfigChoices::SsidLeft(ctx.session().EnsureDevice(), ui->NameEdit->text());
        UpdateNext();
    });
    connect(ui->KeyEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        ConfigChoices::WifiKeyChanged(ctx.session().EnsureDevice(), text);
        UpdateNext();
    });
    ui->NameEdit->installEventFilter(this);
    ui->NameEdit->setValidator(new NameValidator(ui->NameEdit));
    // Typed characters are judged by the key filter with its own box; what the validator refuses came
    // pasted or dropped, and is refused with the same words.
    connect(ui->NameEdit, &QLineEdit::inputRejected, this, [this] {
        if (!filteringKey_)
            ctx.dialogs().ErrorBox(ChoiceRules::WifiNameErrorCaption, ChoiceRules::WifiNameErrorText);
    });
    ui->KeyEdit->setMaxLength(ChoiceRules::WifiKeyMaxLength);
    ui->KeyEdit->setValidator(new KeyValidator(ui->KeyEdit));
}

TFPage10::~TFPage10() = default;

void TFPage10::ShowWifiState(bool on)
{
    ui->Image1->setPixmap(Art::Pixmap(on ? QStringLiteral("wifi_on") : QStringLiteral("wifi_off"), kPicture));
    ui->BtnOnOff->setIcon(Art::Icon(on ? QStringLiteral("power_on") : QStringLiteral("power_off"), kPicture));
    ui->BtnOnOff->setToolTip(on ? QStringLiteral("Выключить адаптер") : QStringLiteral("Включить адаптер"));
    ui->GroupBox5->setTitle(on ? QStringLiteral("Выключить Wi-Fi") : QStringLiteral("Включить Wi-Fi"));
}

void TFPage10::ShowModeLook(const ConfigChoices::WifiModeView& look, bool keyEnabled)
{
    ui->LabelInfo->setText(look.info);
    ui->LabelInfo->setStyleSheet(look.infoRed ? QStringLiteral("color: #c62828;") : QString());
    ui->KeyEdit->setEnabled(keyEnabled);
    ui->KeyGenButton->setEnabled(keyEnabled);
}

void TFPage10::UpdateNext()
{
    const int mode = ui->SecModeBox->currentIndex();
    ui->KeyEdit->setToolTip(mode > 0 ? ChoiceRules::WifiKeyRuleText(mode) : QString());
    ctx.ShowNextButton(ChoiceRules::IsWifiInputValid(mode, ui->NameEdit->text(), ui->KeyEdit->text()));
}

void TFPage10::Enter(bool)
{
    const TDevice& device = ctx.session().EnsureDevice();
    ShowWifiState(device.WifiOn);
    const QSignalBlocker blockName(ui->NameEdit);
    const QSignalBlocker blockKey(ui->KeyEdit);
    const auto look = ConfigChoices::WifiModeLook(device.WifiSecMode);
    ui->NameEdit->setEnabled(device.WifiOn);
    ui->SecModeBox->setEnabled(device.WifiOn);
    ShowModeLook(look, device.WifiOn && look.keyEnabled);
    ui->LabelInfo->setVisible(device.WifiOn);
    if (device.WifiOn) {
        ui->NameEdit->setText(device.Ssid);
        ui->SecModeBox->setCurrentIndex(device.WifiSecMode);
        ui->KeyEdit->setText(device.WifiKey);
        UpdateNext();
    } else {
        ui->NameEdit->clear();
        ui->KeyEdit->clear();
        ui->SecModeBox->setCurrentIndex(-1);
        ctx.ShowNextButton(true);
    }
}

void TFPage10::Leave(bool)
{
    // A name the rule takes is kept even when the field was not left before the page was.
    TDevice& device = ctx.session().EnsureDevice();
    if (device.WifiOn && ChoiceRules::IsWifiNameValid(ui->NameEdit->text()))
        ConfigChoices::SsidLeft(device, ui->NameEdit->text());
    ctx.ShowNextButton(true);
}

void TFPage10::BtnOnOffClick()
{
    TDevice& device = ctx.session().EnsureDevice();
    if (device.WifiOn) {
        ShowWifiState(false);
        ui->NameEdit->clear();
        ui->NameEdit->setEnabled(false);
        ui->SecModeBox->setCurrentIndex(-1);
        ui->SecModeBox->setEnabled(false);
        ui->LabelInfo->hide();
        ui->KeyEdit->clear(); // empties the key in the record too
        ui->KeyEdit->setEnabled(false);
        ui->KeyGenButton->setEnabled(false);
        ConfigChoices::WifiSwitchedOff(device);
        ctx.ShowNextButton(true);
        return;
    }
    // Next waits for the user's next change: right after switching on the key is empty.
    ctx.ShowNextButton(false);
    ShowWifiState(true);
    ConfigChoices::WifiSwitchedOn(device);
    {
        const QSignalBlocker blockName(ui->NameEdit);
        const QSignalBlocker blockKey(ui->KeyEdit);
        ui->NameEdit->setText(device.Ssid);
        ui->SecModeBox->setCurrentIndex(device.WifiSecMode);
        ui->KeyEdit->setText(device.WifiKey);
    }
    ui->NameEdit->setEnabled(true);
    ui->SecModeBox->setEnabled(true);
    const auto look = ConfigChoices::WifiModeLook(device.WifiSecMode);
    ShowModeLook(look, look.keyEnabled);
    ui->LabelInfo->show();
    UpdateNext();
}

void TFPage10::SecModeBoxChange(int mode)
{
    TDevice& device = ctx.session().EnsureDevice();
    const auto look = ConfigChoices::WifiModeChosen(device, mode);
    ShowModeLook(look, look.keyEnabled);
    ui->LabelInfo->show();
    if (!look.keyEnabled)
        ui->KeyEdit->clear();
    UpdateNext();
}

void TFPage10::KeyGenButtonClick()
{
    const QString key = WifiKeyGenerator::GenerateWifiKey(ui->SecModeBox->currentIndex());
    ui->KeyEdit->setText(key);
    ConfigChoices::WifiKeyChanged(ctx.session().EnsureDevice(), key);
}

bool TFPage10::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->NameEdit && event->type() == QEvent::KeyPress && !filteringKey_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shortcuts (Ctrl+A, Ctrl+V ...) edit; they type nothing.
        const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!text.isEmpty() && !shortcut) {
            const int caret =
                ui->NameEdit->hasSelectedText() ? ui->NameEdit->selectionStart() : ui->NameEdit->cursorPosition();
            if (!ChoiceRules::WifiNameCharAccepted(text.front(), caret)) {
                ctx.dialogs().ErrorBox(ChoiceRules::WifiNameErrorCaption, ChoiceRules::WifiNameErrorText);
                return true; // the character is dropped
            }
            // A typed character the filter let through: should the validator still refuse it, that
            // refusal is not a paste.
            filteringKey_ = true;
            QCoreApplication::sendEvent(watched, event);
            filteringKey_ = false;
            return true;
        }
    }
    return TWizardPage::eventFilter(watched, event);
}
