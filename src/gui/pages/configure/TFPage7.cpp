#include "gui/pages/configure/TFPage7.h"

#include "gui/Art.h"
#include "gui/pages/PageStyle.h"
#include "core/session/Session.h"
#include "core/session/TerminalChoice.h"
#include "gui/PageContext.h"
#include "ui_TFPage7.h"

#include <QComboBox>

namespace {
const QSize kPanel(480, 176);
// Where the KMB-2's second LAN port sits on its narrower panel, and where LAN 3 sits on the standard one.
constexpr int kKmb2Lan2X = 129;
constexpr int kStandardLan2X = 190;

const QString kNoticeKmb = QStringLiteral("Выделенный порт настроен для работы с ПК по умолчанию.\n"
                                          "В рамках работы программы вы не можете поменять данную настройку.");
} // namespace

TFPage7::TFPage7(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage7>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    ui->ImageKmaRevA->setPixmap(Art::Pixmap(QStringLiteral("kma_rev_a"), kPanel));
    ui->ImageKmb2->setPixmap(Art::Pixmap(QStringLiteral("kmb2"), kPanel));
    ui->ImageKmbRevC->setPixmap(Art::Pixmap(QStringLiteral("kmb_rev_c"), kPanel));
    ui->ImageKmb2->hide();
    ui->PanelKmbRevC->hide();
    designNotice_ = ui->Memo1->toPlainText();
    standardBoxes_ = {ui->PhoneBox0, ui->PhoneBox1, ui->LanBox0, ui->LanBox1, ui->LanBox2, ui->LanBox3};
    revCBoxes_ = {ui->PhoneBoxC1, ui->PhoneBoxC2, ui->LanBoxC1, ui->LanBoxC2, ui->LanBoxC3, ui->LanBoxC4};
    // Only the user's own choice writes the record (activated), not the page setting a list for display.
    for (const Boxes* set : {&standardBoxes_, &revCBoxes_}) {
        for (int i = 0; i < 6; ++i) {
            QComboBox* box = (*set)[i];
            const bool phone = i < 2;
            connect(box, &QComboBox::activated, this, [this, box, phone](int index) {
                const int tag = box->property("tag").toInt();
                TDevice& device = ctx.session().EnsureDevice();
                if (phone)
                    ConfigChoices::PhoneBoxChanged(device, tag, index);
                else
                    ConfigChoices::LanBoxChanged(device, tag, index);
            });
        }
    }
}

TFPage7::~TFPage7() = default;

void TFPage7::ShowLayout(PortLayout layout)
{
    const bool revC = layout == PortLayout::KmbRevC;
    const bool kmb2 = layout == PortLayout::Kmb2;
    ui->PanelStandard->setVisible(!revC);
    ui->PanelKmbRevC->setVisible(revC);
    ui->ImageKmaRevA->setVisible(layout == PortLayout::Standard);
    ui->ImageKmb2->setVisible(kmb2);
    ui->LanBox1->setVisible(!kmb2);
    ui->LanBox3->setVisible(!kmb2);
    ui->PhoneBox0->setVisible(!kmb2);
    ui->PhoneBox1->setVisible(!kmb2);
    ui->LanBox2->move(kmb2 ? kKmb2Lan2X : kStandardLan2X, ui->LanBox2->y());
    boxes_ = revC ? &revCBoxes_ : &standardBoxes_;
}

ConfigChoices::PortBoxes TFPage7::Read(const Boxes& boxes)
{
    ConfigChoices::PortBoxes state;
    for (int i = 0; i < 2; ++i) {
        state.phone[i] = boxes[i]->currentIndex();
        state.phoneEnabled[i] = boxes[i]->isEnabled();
    }
    for (int i = 0; i < 4; ++i) {
        state.lan[i] = boxes[2 + i]->currentIndex();
        state.lanEnabled[i] = boxes[2 + i]->isEnabled();
    }
    return state;
}

void TFPage7::Write(const Boxes& boxes, const ConfigChoices::PortBoxes& state)
{
    for (int i = 0; i < 2; ++i) {
        boxes[i]->setCurrentIndex(state.phone[i]);
        boxes[i]->setEnabled(state.phoneEnabled[i]);
    }
    for (int i = 0; i < 4; ++i) {
        boxes[2 + i]->setCurrentIndex(state.lan[i]);
        boxes[2 + i]->setEnabled(state.lanEnabled[i]);
    }
}

void TFPage7::Enter(bool back)
{
    if (back)
        return; // coming back keeps the user's selections
    Session& session = ctx.session();
    const PortLayout layout = PortLayoutFor(session.DevType);
    ShowLayout(layout);
    if (terminal_ != TerminalChoice::Count()) {
        terminal_ = TerminalChoice::Count();
        Write(*boxes_, ConfigChoices::DesignPortBoxes(layout));
    }
    const auto view = ConfigChoices::PortRolesShown(session.EnsureDevice(), session.DevType, Read(*boxes_));
    Write(*boxes_, view.boxes);
    ui->Memo1->setPlainText(view.kmbNotice ? kNoticeKmb : designNotice_);
    if (view.skipPhoneAndWifi) {
        ctx.SetNextLink(view.skipFrom, true, view.afterInternet);
        ctx.SetBackLink(view.afterInternet, true, view.skipFrom);
    }
}
