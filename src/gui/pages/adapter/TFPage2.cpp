#include "gui/pages/adapter/TFPage2.h"

#include "gui/Art.h"
#include "gui/pages/PageStyle.h"
#include "gui/PageContext.h"
#include "core/session/Pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFPage2::TFPage2(PageContext& context, QWidget* parent)
    : TWizardPage(context, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 8);
    Label2 = new QLabel(QStringLiteral("Произвести автоматическую настройку сетевой карты на вашем компьютере?"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    PageStyle::SetFont(Label2, 16, true);
    layout->addWidget(Label2);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Art::Pixmap(QStringLiteral("network"), QSize(64, 64)));
    row->addWidget(Image1);
    row->addSpacing(24);
    Btn = new QPushButton(QStringLiteral("Настроить"), this);
    Btn->setObjectName(QStringLiteral("Btn"));
    Btn->setFixedSize(100, 55);
    PageStyle::SetFont(Btn, 13, true);
    row->addWidget(Btn);
    row->addStretch(1);
    layout->addLayout(row);

    Label1 = new QLabel(QStringLiteral("В случае закрытия программы до полной конфигурации KMA/KMB настройки сетевого "
                                       "интерфейса будут восстановлены."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    PageStyle::SetFont(Label1, 13, true);
    layout->addWidget(Label1);
    layout->addStretch(1);

    connect(Btn, &QPushButton::clicked, this, [this] { ctx.GoToPage(Pages::Adapters, false); });
}
