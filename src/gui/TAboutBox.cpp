#include "gui/TAboutBox.h"

#include "gui/Art.h"
#include "gui/TMDialog.h"
#include "core/catalogue/FirmwareCatalogue.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QLabel* AddLabel(QWidget* parent, QVBoxLayout* layout, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText); // the catalogue's versions come from a file
    layout->addWidget(label);
    return label;
}
} // namespace

TAboutBox::TAboutBox(const FirmwareCatalogue& catalogue, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    // The width is the logo plus both margins: 265 + 7 + 7 = 279. Changing one means changing the
    // others.
    setFixedSize(279, 265);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->setSpacing(4);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(265, 57);
    // The left part of the logo strip, at the strip's own proportions.
    ProgramIcon->setPixmap(Art::Pixmap(QStringLiteral("logo"), QSize(536, 57)).copy(0, 0, 265, 57));
    ProgramIcon->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so presses are caught through the filter.
    ProgramIcon->installEventFilter(this);
    layout->addWidget(ProgramIcon);

    AddLabel(this, layout, "Version", QStringLiteral("Версия программы: ") + QStringLiteral(KM_VERSION_STRING));
    AddLabel(this, layout, "Label4", QStringLiteral("Обновление ПО: "));
    AddLabel(this, layout, "LKma", QStringLiteral("KMA-RG-77****(-W) до версии ") + catalogue.KmaRgEntry.VersionText());
    AddLabel(this, layout, "LKmaW",
             QStringLiteral("KMA-RG-77****(-W) rev.B до версии ") + catalogue.KmaRevBEntry.VersionText());
    QLabel* site = AddLabel(this, layout, "Label1", QStringLiteral("Наш сайт: "));
    // This bold copy of the label's font is reused for both links below.
    QFont bold = site->font();
    bold.setBold(true);
    site->setFont(bold);
    Label2 = AddLabel(this, layout, "Label2", TMDialog::MakerSite());
    // The text is itself the address that a press opens, so it must stay a usable URL.
    Label3 = AddLabel(this, layout, "Label3", TMDialog::MakerSite() + QStringLiteral(".ru"));
    for (QLabel* link : {Label2, Label3}) {
        link->setFont(bold);
        link->setStyleSheet(QStringLiteral("color: #0000ff;"));
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    layout->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse button counts, and the press acts at once, without waiting for the release.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ProgramIcon) {
            QDesktopServices::openUrl(QUrl(TMDialog::MakerSite()));
            // Returning true stops the press here, so the label does not handle it as well.
            return true;
        }
        if (watched == Label2 || watched == Label3) {
            // The cast holds because watched was just matched against the two QLabel fields.
            QDesktopServices::openUrl(QUrl(static_cast<QLabel*>(watched)->text()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
