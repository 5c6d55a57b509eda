// Every text and picture of every page fits where it is shown: for each terminal type, each page and
// both outer window heights (the start page's and the wizard's).
#include "PageTour.h"
#include "RecordingDialogs.h"
#include "TFPage3.h"
#include "TMDialog.h"
#include "netsetup/AdapterSetup.h"
#include "netsetup/DiscoveredAdapter.h"
#include "session/Session.h"
#include "session/TerminalType.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <memory>

namespace {

// Adapters as a PC shows them: a network card under its connection name, the demo's cables.
class Adapters : public AdapterSource
{
public:
    bool Discover(QList<DiscoveredAdapter>& out) override
    {
        out.clear();
        const char* names[][2] = {{"enp0s31f6", "Проводное подключение 1 (enp0s31f6)"},
                                  {"kmdemo-kmbrgc", "kmdemo-kmbrgc"},
                                  {"kmdemo-kmargb", "kmdemo-kmargb"}};
        quint32 index = 2;
        for (const auto& n : names) {
            DiscoveredAdapter a;
            a.Index = index++;
            a.SystemName = QString::fromUtf8(n[0]);
            a.Description = QString::fromUtf8(n[1]);
            a.Ethernet = true;
            a.IpAddress = QStringLiteral("192.168.100.200");
            a.IpMask = QStringLiteral("255.255.255.0");
            a.Gateway = QStringLiteral("192.168.100.254");
            a.Dns = QStringLiteral("192.168.100.254");
            a.ConnectionName = a.Description;
            out << a;
        }
        return true;
    }
};

// Controls the user acts on keep this distance from the window's edges.
constexpr int EdgeMargin = 8;

QString Where(const QWidget* w)
{
    QStringList path;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path.prepend(p->objectName());
    return path.join(QLatin1Char('/'));
}

// The width the label's own text needs, line by line.
int TextWidth(const QLabel* label)
{
    const QString text = label->text();
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        return qCeil(doc.idealWidth());
    }
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = qMax(width, label->fontMetrics().horizontalAdvance(line));
    return width;
}

// What does not fit on the page now shown; empty when everything does.
QStringList Misfits(QWidget& window)
{
    QStringList misfits;
    const QRect client = window.rect();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->width() <= 0)
            continue;
        const QRect box(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                              -label->margin());
            if (!label->pixmap().isNull()) {
                const QSize picture = label->pixmap().deviceIndependentSize().toSize();
                if (picture.width() > room.width() || picture.height() > room.height())
                    misfits << QStringLiteral("%1: picture %2x%3 in %4x%5")
                                   .arg(Where(label))
                                   .arg(picture.width())
                                   .arg(picture.height())
                                   .arg(room.width())
                                   .arg(room.height());
            } else if (!label->wordWrap() && !label->text().isEmpty()) {
                const int need = TextWidth(label) + qMax(0, label->indent());
                if (need > room.width())
                    misfits << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                   .arg(Where(label), label->text())
                                   .arg(need)
                                   .arg(room.width());
            }
            if (!label->text().isEmpty() && !client.contains(box))
                misfits << QStringLiteral("%1: \"%2\" reaches out of the window").arg(Where(label), label->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            option.textAlignment = group->alignment();
            // Trailing spaces draw nothing; the style's rectangle may round them away.
            QString visible = group->title();
            while (visible.endsWith(QLatin1Char(' ')))
                visible.chop(1);
            const int need = group->fontMetrics().horizontalAdvance(visible);
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, group);
            if (title.left() + need > group->width() || title.width() < need)
                misfits << QStringLiteral("%1: title \"%2\" needs %3 px, has %4")
                               .arg(Where(group), group->title())
                               .arg(need)
                               .arg(qMin(title.width(), group->width() - title.left()));
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            // Cells: the picture and the text side by side within the column.
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                const QTreeWidgetItem* item = tree->topLevelItem(row);
                for (int column = 0; column < tree->columnCount(); ++column) {
                    const int icon = item->icon(column).isNull() ? 0 : tree->iconSize().width() + 4;
                    const int need = icon + tree->fontMetrics().horizontalAdvance(item->text(column)) + 6;
                    const int has = column == tree->columnCount() - 1 && tree->header()->stretchLastSection()
                                        ? tree->viewport()->width() - tree->header()->sectionPosition(column)
                                        : tree->header()->sectionSize(column);
                    if (need > has)
                        misfits << QStringLiteral("%1: row %2 column %3 \"%4\" needs %5 px, has %6")
                                       .arg(Where(tree))
                                       .arg(row)
                                       .arg(column)
                                       .arg(item->text(column))
                                       .arg(need)
                                       .arg(has);
                }
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                misfits << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                               .arg(Where(button), button->text())
                               .arg(button->sizeHint().width())
                               .arg(button->width());
        }
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w);
        if (control && !client.adjusted(EdgeMargin, EdgeMargin, -EdgeMargin, -EdgeMargin).contains(box))
            misfits << QStringLiteral("%1 at (%2,%3) %4x%5 is closer than %6 px to the window's edge (%7x%8)")
                           .arg(Where(w))
                           .arg(box.x())
                           .arg(box.y())
                           .arg(box.width())
                           .arg(box.height())
                           .arg(EdgeMargin)
                           .arg(client.width())
                           .arg(client.height());
    }
    return misfits;
}

} // namespace

class LabelFitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPageFits_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("height");
        for (const auto& type : TerminalTypes())
            for (const int height : {TMDialog::StartHeight, TMDialog::WizardHeight})
                QTest::addRow("%s at %d px", qPrintable(type.type), height) << type.type << height;
    }

    void everyPageFits()
    {
        QFETCH(QString, type);
        QFETCH(int, height);
        Session session;
        RecordingDialogs dialogs;
        TMDialog window(session, &dialogs);
        window.FormCreate();
        window.show();
        PageTour::PickType(window, type);
        QStringList misfits;
        for (int page = 0; page < PageCount; ++page) {
            PageTour::Show(window, page, height);
            for (const QString& m : Misfits(window))
                misfits << QStringLiteral("page %1: %2").arg(page).arg(m);
        }
        // Page 3 with adapters listed and the one with the longest name chosen, page 4 with its longest texts.
        auto* page3 = static_cast<TFPage3*>(window.Page(3));
        page3->SetAdapterSource(std::make_unique<Adapters>());
        PageTour::Show(window, 3, height);
        page3->Enter(false);
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("Device"));
        list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
        page3->DeviceDblClick();
        for (const QString& m : Misfits(window))
            misfits << QStringLiteral("page 3 with adapters: %1").arg(m);
        PageTour::Show(window, 4, height);
        window.Page(4)->findChild<QLabel*>(QStringLiteral("Label1"))->setText(QStringLiteral("Восстановление настроек вашей карты"));
        for (const QString& text : {AdapterSetup::LoopbackText(),
                                    QStringLiteral("Сбой восстановления настроек"), QStringLiteral("Изменены (KMB-RG:rev.C)")}) {
            window.findChild<QLabel*>(QStringLiteral("MainResLabel"))->setText(text);
            window.findChild<QLabel*>(QStringLiteral("DnsResLabel"))->setText(text);
            for (const QString& m : Misfits(window))
                misfits << QStringLiteral("page 4 saying \"%1\": %2").arg(text, m);
        }
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    // The check itself: a label made too narrow for its text is found.
    void aTooNarrowLabelIsFound()
    {
        QWidget window;
        window.resize(300, 100);
        auto* label = new QLabel(QStringLiteral("Текущие сетевые параметры"), &window);
        label->setObjectName(QStringLiteral("Narrow"));
        label->setGeometry(10, 10, 40, 20);
        window.show();
        const QStringList misfits = Misfits(window);
        QCOMPARE(misfits.size(), 1);
        QVERIFY(misfits.first().startsWith(QStringLiteral("Narrow: ")));
        label->setGeometry(10, 10, 280, 20);
        QVERIFY(Misfits(window).isEmpty());
    }
};

QTEST_MAIN(LabelFitTest)
#include "LabelFitTest.moc"
