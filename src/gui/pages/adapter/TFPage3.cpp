#include "gui/pages/adapter/TFPage3.h"

#include "gui/Art.h"
#include "platform/NetPlatform.h"
#include "gui/pages/PageStyle.h"
#include "gui/PageContext.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/diag/Diag.h"
#include "core/netsetup/AdapterListLogic.h"
#include "ui_TFPage3.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <utility>

TFPage3::TFPage3(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
    , ui(std::make_unique<Ui::TFPage3>())
{
    ui->setupUi(this);
    PageStyle::SetFont(ui->Label1, 16, true);
    PageStyle::SetFont(ui->GBSettings, 13, true);
    for (QWidget* w :
         {static_cast<QWidget*>(ui->LIP), static_cast<QWidget*>(ui->LMask), static_cast<QWidget*>(ui->LGw),
          static_cast<QWidget*>(ui->LDNS), static_cast<QWidget*>(ui->EIP), static_cast<QWidget*>(ui->EMask),
          static_cast<QWidget*>(ui->EGw), static_cast<QWidget*>(ui->EDNS)})
        PageStyle::SetFont(w, 11, false);
    for (QLineEdit* e : {ui->EIP, ui->EMask, ui->EGw, ui->EDNS}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Inactive, QPalette::Window));
        e->setPalette(p);
    }
    // The number alone in "#", the picture beside the adapter's name, so neither hides the other.
    ui->Device->setColumnWidth(0, 30);
    ui->Device->header()->setStretchLastSection(true);
    ui->Device->setIconSize(QSize(16, 16));
    // One click picks an adapter and shows its settings; Enter takes the picked one, as Next does.
    connect(ui->Device, &QTreeWidget::itemDoubleClicked, this, [this] { DeviceDblClick(); });
    connect(ui->Device, &QTreeWidget::itemSelectionChanged, this, [this] { DeviceDblClick(); });
    ui->Device->installEventFilter(this);
    connect(ui->EDNS, &QLineEdit::textChanged, this, [this] { EDNSChange(); });
}

TFPage3::~TFPage3() = default;

void TFPage3::SetAdapterSource(std::unique_ptr<AdapterSource> source)
{
    source_ = std::move(source);
}

AdapterSource& TFPage3::Source()
{
    if (!source_)
        source_ = NetPlatform::CreateAdapterSource();
    return *source_;
}

void TFPage3::Enter(bool)
{
    GetInterfacesList();
}

void TFPage3::Leave(bool back)
{
    LeaveAdapterPage(back);
}

void TFPage3::GetInterfacesList()
{
    WriteLog(QStringLiteral("GetInterfacesList: старт"));
    ctx.ShowNextButton(false);
    ui->Device->clear();
    QList<DiscoveredAdapter> adapters;
    if (!Source().Discover(adapters)) {
        WriteLog(QStringLiteral("Call to GetAdaptersInfo failed. Return Value: %1\n").arg(1, 8, 16, QLatin1Char('0')));
        return;
    }
    const QStringList rows = AdapterListLogic::Append(ctx.session().AdapterList, adapters, ctx.session().SavedAdapter.get());
    const QIcon icon = Art::Icon(QStringLiteral("network"), QSize(16, 16));
    for (const QString& caption : rows) {
        auto* item = new QTreeWidgetItem(ui->Device);
        item->setText(0, QString::number(ui->Device->topLevelItemCount()));
        item->setTextAlignment(0, Qt::AlignCenter);
        item->setIcon(1, icon);
        item->setText(1, caption);
    }
    const QString offer = std::exchange(offer_, QString());
    if (offer.isEmpty() || !ctx.session().AdapterList)
        return;
    for (const auto& record : *ctx.session().AdapterList) {
        if (!record || record->AdapterName != offer)
            continue;
        const auto found = ui->Device->findItems(record->Caption, Qt::MatchExactly, 1);
        if (!found.isEmpty())
            ui->Device->setCurrentItem(found.first()); // selects it: its settings and Next are shown
        break;
    }
}

bool TFPage3::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Device && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (TakeSelected())
                ctx.GoToPage(ctx.session().NavLinks[Pages::Adapters].Next.Target, false);
            return true;
        }
    }
    return TWizardPage::eventFilter(watched, event);
}

void TFPage3::DeviceDblClick()
{
    TakeSelected();
}

bool TFPage3::TakeSelected()
{
    const auto selected = ui->Device->selectedItems();
    auto& list = ctx.session().AdapterList;
    if (selected.isEmpty() || !list)
        return false;
    bool taken = false;
    const QString caption = selected.first()->text(1);
    for (const auto& record : *list) {
        record->Selected = record->Caption == caption;
        if (!record->Selected)
            continue;
        ui->EIP->setText(record->IpAddress);
        ui->EMask->setText(record->IpMask);
        ui->EGw->setText(record->Gateway);
        ui->EDNS->setText(record->Dns);
        ui->GBSettings->setTitle(QStringLiteral("Текущие сетевые параметры ") + caption);
        ctx.ShowNextButton(true);
        taken = true;
    }
    return taken;
}

void TFPage3::EDNSChange()
{
    WriteLog(QStringLiteral("EDNSChange"));
    if (AdapterListLogic::DnsTextValid(ui->EDNS->text())) {
        ctx.ShowNextButton(true);
        WriteLog(QStringLiteral("MDialog->my_dns OK=") + ctx.session().my_dns);
    } else {
        ctx.ShowNextButton(false);
    }
}

void TFPage3::LeaveAdapterPage(bool back)
{
    if (back) {
        ctx.session().AdapterList.reset();
        ui->Device->clear();
    }
    ui->GBSettings->setTitle(QStringLiteral("Сетевые параметры"));
    ui->EIP->clear();
    ui->EMask->clear();
    ui->EGw->clear();
    ui->EDNS->clear();
}
