// Every text and picture of every page fits where it is shown: for each terminal type, each page and
// both outer window heights (the start page's and the wizard's).
#include "PageTour.h"
#include "RecordingDialogs.h"
#include "gui/TApplication.h"
#include "gui/pages/adapter/TFPage3.h"
#include "gui/TMDialog.h"
#include "core/netsetup/AdapterSetup.h"
#include "core/netsetup/DiscoveredAdapter.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/ChoiceRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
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
    // Gives the same three adapters on any machine, numbered 2, 3 and 4, all with one address. The
    // output list is emptied first, so nothing the caller had in it remains.
    bool Discover(QList<DiscoveredAdapter>& out) override
    {
        out.clear();
        // The names hold Cyrillic letters as UTF-8 bytes, which is why they go through fromUtf8()
        // below. The first of each pair is the system name, the second serves as both description
        // and connection name.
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

// Names a widget by its named ancestors, outermost first, joined with slashes. Ancestors without
// an object name are left out, and so is the window itself: a label "Narrow" placed directly in
// the window gives just "Narrow".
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
    // The same choice a QLabel makes when it draws: explicit rich text, or automatic format with
    // text that looks like HTML. Measuring tags as plain characters would report a width the label
    // never needs.
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // A QTextDocument has a margin of its own by default, which would be added to the width on
        // both sides although the label draws none.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        // No text width was set, so nothing is wrapped and idealWidth() is that of the longest
        // line. Rounding up counts a part of a pixel as a whole one.
        return qCeil(doc.idealWidth());
    }
    // Plain text breaks only at its newlines, so the widest line decides. Empty text needs 0.
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = qMax(width, label->fontMetrics().horizontalAdvance(line));
    return width;
}

// The size a word-wrapped label's text takes at a width.
QSize WrappedSize(const QLabel* label, int width)
{
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    const QString text = label->text();
    const bool rich =
        label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich)
        doc.setHtml(text);
    else
        doc.setPlainText(text);
    // Wrapping happens here, and the size is read after it. When one word is wider than the given
    // width, idealWidth() comes out larger than that width, which is how the caller notices a word
    // that cannot be broken.
    doc.setTextWidth(width);
    return QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
}

// The width a line edit draws its text in: inside its frame and text margins, less the cursor's margin.
int LineEditRoom(const QLineEdit* edit)
{
    // QLineEdit's own initStyleOption() is protected, so the option is filled by hand here. It has
    // to describe the same frame, or the style would return another contents rectangle than the
    // one the edit draws in.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // An edit without a frame gives no pixels away to one, so its line width is 0.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2; // QLineEdit's own 2 px a side
}

// What does not fit on the page now shown; empty when everything does.
QStringList Misfits(QWidget& window)
{
    // Each widget goes through at most one of the branches below, as none of the classes tested
    // derives from another; the edge rule at the end is then applied on its own. One widget can
    // add more than one line, for instance a label that is too narrow and also reaches out of the
    // window.
    QStringList misfits;
    const QRect client = window.rect();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the widget would show if the window did, so pages hidden at
        // the moment are passed over whether or not the window is on the screen.
        if (!w->isVisibleTo(&window) || w->width() <= 0)
            continue;
        // Widgets sit at different depths, and geometry() is relative to the parent. Mapping to
        // the window puts every box in the same coordinates as client.
        const QRect box(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                              -label->margin());
            // A QLabel holds either a picture or a text, so the picture is looked at first and the
            // text branches apply to labels without one.
            if (!label->pixmap().isNull()) {
                // The size is taken in logical pixels, like the room: a picture of 64 pixels with
                // a device pixel ratio of 2 takes up 32.
                const QSize picture = label->pixmap().deviceIndependentSize().toSize();
                if (picture.width() > room.width() || picture.height() > room.height())
                    misfits << QStringLiteral("%1: picture %2x%3 in %4x%5")
                                   .arg(Where(label))
                                   .arg(picture.width())
                                   .arg(picture.height())
                                   .arg(room.width())
                                   .arg(room.height());
            } else if (!label->wordWrap() && !label->text().isEmpty()) {
                // indent() is -1 while none has been set, and adding it as it is would make the
                // need one pixel too small.
                const int need = TextWidth(label) + qMax(0, label->indent());
                if (need > room.width())
                    misfits << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                   .arg(Where(label), label->text())
                                   .arg(need)
                                   .arg(room.width());
            } else if (!label->text().isEmpty()) {
                // Wrapped at the label's width: no word wider than the label, no line below its bottom.
                const QSize need = WrappedSize(label, room.width());
                if (need.width() > room.width() || need.height() > room.height())
                    misfits << QStringLiteral("%1: wrapped \"%2\" needs %3x%4 px, has %5x%6")
                                   .arg(Where(label), label->text())
                                   .arg(need.width())
                                   .arg(need.height())
                                   .arg(room.width())
                                   .arg(room.height());
            }
            // Labels without text, pictures among them, are not held to the window's bounds here.
            if (!label->text().isEmpty() && !client.contains(box))
                misfits << QStringLiteral("%1: \"%2\" reaches out of the window").arg(Where(label), label->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // As with the line edit, the option is built by hand because the group box's own
            // method for it is protected. The title and alignment must be in it, since the style
            // places the title's rectangle by them.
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
            // There are two ways to lose part of a title: it runs past the right side of the box,
            // or the style gives it a rectangle narrower than the text. The message reports the
            // smaller of the two rooms.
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
                    // A cell without an icon gives nothing to it; otherwise the icon's width and a
                    // gap of 4 px come before the text. With 16 px icons and a text of 100 px the
                    // cell needs 16 + 4 + 100 + 6 = 126 px.
                    const int icon = item->icon(column).isNull() ? 0 : tree->iconSize().width() + 4;
                    const int need = icon + tree->fontMetrics().horizontalAdvance(item->text(column)) + 6;
                    // A stretched last column reaches to the right edge of the viewport, so its
                    // room is counted from where it starts. The other columns have the width of
                    // their header section.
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
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The whole value is shown, or an elided one ("…") with the whole of it as the tooltip.
            const QString shown = edit->displayText();
            const int need = edit->fontMetrics().horizontalAdvance(shown) + 1; // and the cursor
            const int has = LineEditRoom(edit);
            // The text before the "…" must be the beginning of the tooltip. "6881…" with the
            // tooltip "6881..6881" passes, while an ellipsis with no tooltip, or with one for
            // another value, is still reported.
            const bool elided = shown.endsWith(QChar(0x2026)) && edit->toolTip().startsWith(shown.chopped(1));
            if (!shown.isEmpty() && need > has && !elided)
                misfits << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(Where(edit), shown).arg(need).arg(has);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // The size hint includes the space the style puts around the text, so it asks for more
            // than the text alone. Buttons without text are not measured.
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                misfits << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                               .arg(Where(button), button->text())
                               .arg(button->sizeHint().width())
                               .arg(button->width());
        }
        // Combo boxes have no branch above, so their place in the window is all that is checked
        // for them.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w);
        // The box may touch the inner rectangle but not cross it. In a window of 400x200 that
        // rectangle starts at (8,8) and measures 384x184.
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
    // The pages are measured with Qt's own texts in Russian, as the wizard shows them.
    void initTestCase() { QVERIFY(TApplication::LoadQtTranslations(*qApp)); }

    // Standard buttons of message boxes and dialogs speak Russian.
    void standardButtonsSpeakRussian()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Восстановление настроек"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Qt's button texts carry an "&" before the shortcut letter. text() returns a copy, so
        // removing it changes nothing in the box. button() returns null for a button the box
        // lacks, so a button asked for here must also be in the constructor's list above.
        const auto text = [&box](QMessageBox::StandardButton b) { return box.button(b)->text().remove(u'&'); };
        QCOMPARE(text(QMessageBox::Yes), QStringLiteral("Да"));
        QCOMPARE(text(QMessageBox::No), QStringLiteral("Нет"));
        QCOMPARE(text(QMessageBox::Cancel), QStringLiteral("Отмена"));
    }

    // Makes one row for each pair of terminal type and window height, named after both, so a
    // failure says at once which terminal and which height it came from.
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
        // The start page saying the longest reason a refused address has, beside the fields.
        if (height == TMDialog::StartHeight) {
            PageTour::Show(window, 0, height);
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("ChangeBut")), Qt::LeftButton);
            window.findChild<QLineEdit*>(QStringLiteral("DevAddr"))->setText(QStringLiteral("230.0.0.1"));
            auto* reason = window.findChild<QLabel*>(QStringLiteral("RefusalText"));
            QVERIFY(reason->isVisibleTo(&window));
            QVERIFY2(reason->text().contains(QStringLiteral("224.0.0.0")), qPrintable(reason->text()));
            QCoreApplication::processEvents();
            for (const QString& m : Misfits(window))
                misfits << QStringLiteral("page 0 refusing: %1").arg(m);
            dialogs.Clear();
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
        // The configuration pages entered as on the road, every field filled with a long value it may hold.
        TDevice& d = session.EnsureDevice();
        d = TDevice();
        const bool kmb2 = type == DevTypes::Kmb2;
        d.HasPhone = !kmb2;
        d.PhonePorts = kmb2 ? 0 : 2;
        d.UseInternet = true;
        d.HasWifi = !kmb2;
        d.UseP2p = true;
        d.UsePortRoles = true;
        d.PhoneRole = {1, 1};
        d.LanRole = {0, 1, 2, 1};
        d.PhoneNumber = {QStringLiteral("4951234567"), QStringLiteral("4957654321")};
        d.PhonePass = {QStringLiteral("secret-pass"), QStringLiteral("secret-pass")};
        d.SipDomain = QStringLiteral("sip.sidorov.example");
        d.PppoeLogin = QStringLiteral("ivanov.sidorov@example.net");
        d.PppoePass = QStringLiteral("password-of-the-operator");
        d.WifiOn = !kmb2;
        d.Ssid = ChoiceRules::DefaultSsid(type);
        d.WifiSecMode = 4;
        d.WifiSecName = QStringLiteral("WPA и WPA2");
        d.WifiKey = QStringLiteral("Vorna2024key");
        d.TorrentPortMin = QStringLiteral("65535");
        d.TorrentPortMax = QStringLiteral("65535");
        d.DcTcpPortMax = QStringLiteral("65535");
        d.DcUdpPortMax = QStringLiteral("65535");
        for (int page : {7, 8, 9, 10, 11, 12}) {
            PageTour::Show(window, page, height);
            window.Page(page)->Enter(false);
            QCoreApplication::processEvents();
            for (const QString& m : Misfits(window))
                misfits << QStringLiteral("page %1 filled: %2").arg(page).arg(m);
        }
        // The summary with the longest texts its fields may be given: shown whole or elided with a tooltip.
        d.Ssid = QString(32, u'W');
        d.WifiKey = QString(63, u'W');
        d.SipDomain = QStringLiteral("sip.a-very-long-operator-domain-name.example.net");
        PageTour::Show(window, 12, height);
        window.Page(12)->Enter(false);
        for (const QString& m : Misfits(window))
            misfits << QStringLiteral("page 12 longest: %1").arg(m);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    // The check itself: a label made too narrow for its text is found.
    void aTooNarrowLabelIsFound()
    {
        // The label lies within the window and is no control, so its width is the one thing wrong
        // and exactly one line is expected. Widened to 280 px it ends at 290, still inside the 300
        // px window, and the list must be empty.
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

    // Wrapped labels and line edits are measured too: a paragraph cut at the bottom, a value cut at the side.
    void aCutParagraphAndACutValueAreFound()
    {
        QWidget window;
        window.resize(400, 200);
        const QString paragraph = QStringLiteral("Позволяет получить доступ к зашифрованной беспроводной сети.");
        // At 120 px the paragraph needs several lines, while 16 px of height have room for about
        // one. The edit of 40 px is too narrow for its ten characters. Both lie far enough from
        // the edges that no other line is reported.
        auto* help = new QLabel(paragraph, &window);
        help->setObjectName(QStringLiteral("Help"));
        help->setWordWrap(true);
        help->setGeometry(10, 10, 120, 16);
        auto* value = new QLineEdit(QStringLiteral("6881..6881"), &window);
        value->setObjectName(QStringLiteral("Value"));
        value->setGeometry(10, 100, 40, 20);
        window.show();
        QStringList misfits = Misfits(window);
        // Sorting puts "Help" before "Value", so the checks below do not depend on the order in
        // which the window returns its children.
        misfits.sort();
        QCOMPARE(misfits.size(), 2);
        QVERIFY2(misfits[0].startsWith(QStringLiteral("Help: wrapped")), qPrintable(misfits[0]));
        QVERIFY2(misfits[1].startsWith(QStringLiteral("Value: ")), qPrintable(misfits[1]));
        help->setGeometry(10, 10, 380, 60);
        value->setGeometry(10, 100, 200, 20);
        QVERIFY(Misfits(window).isEmpty());
        // An elided value passes when its tooltip holds the whole of it.
        value->setGeometry(10, 100, 25, 20);
        value->setText(QStringLiteral("6881") + QChar(0x2026));
        value->setToolTip(QStringLiteral("6881..6881"));
        QVERIFY(Misfits(window).isEmpty());
    }
};

QTEST_MAIN(LabelFitTest)
#include "LabelFitTest.moc"
