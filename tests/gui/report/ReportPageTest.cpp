// Page 14 shows the terminal's own status page, which a stranger on the cable may have written: nothing it
// names is fetched, no script of it runs, only its web links leave the program (through the opener), and
// they resolve against the address the page came from. A report that cannot be written says why.
#include "FakeWebClient.h"
#include "gui/pages/report/ReportBrowser.h"
#include "gui/pages/report/TFPage14.h"
#include "WindowRig.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

namespace {

// Where on the browser's viewport the anchor with this text is drawn; a null point when there is none.
QPoint AnchorPoint(ReportBrowser& browser, const QString& text)
{
    QTextDocument* doc = browser.document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.text().contains(text) && f.charFormat().isAnchor()) {
                QTextCursor cursor(doc);
                cursor.setPosition(f.position() + 1);
                return browser.cursorRect(cursor).center();
            }
        }
    }
    return {};
}

// How deep tables are nested in the document the browser holds.
int TableDepth(QTextFrame* frame)
{
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames())
        deepest = qMax(deepest, TableDepth(child) + (qobject_cast<QTextTable*>(child) ? 1 : 0));
    return deepest;
}

} // namespace

class ReportPageTest : public QObject, protected WindowRig
{
    Q_OBJECT

private:
    FakeWebClient* web = nullptr;
    QTemporaryDir work;
    QTcpServer stranger; // where the page's pictures and styles point: nothing may come here
    QList<QUrl> opened;

    TFPage14* Page() { return static_cast<TFPage14*>(window->Page(14)); }
    QString HostilePage() const
    {
        const QString at = QStringLiteral("http://127.0.0.1:%1").arg(stranger.serverPort());
        return QStringLiteral(
                   "<html><head><link rel=\"stylesheet\" href=\"%1/style.css\">"
                   "<script>document.body.innerHTML = 'SCRIPT' + 'RAN';</script></head><body>"
                   "<img src=\"%1/logo.png\"><img src=\"file:///etc/hostname\">"
                   "<p>WAN up</p>"
                   "<p><a href=\"wancfg.cmd?x=1\">relative</a></p>"
                   "<p><a href=\"javascript:alert(1)\">script-link</a></p>"
                   "<p><a href=\"file:///etc/passwd\">file-link</a></p>"
                   "<p><a href=\"https://vorna.example/help\">web-link</a></p>"
                   "</body></html>")
            .arg(at);
    }
    void Click(const QString& anchor)
    {
        const QPoint at = AnchorPoint(*Page()->Browser(), anchor);
        QVERIFY2(!at.isNull(), qPrintable(anchor));
        QTest::mouseClick(Page()->Browser()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(stranger.listen(QHostAddress::LocalHost)); }
    void init()
    {
        auto fake = std::make_unique<FakeWebClient>();
        web = fake.get();
        Settings settings;
        settings.httpPort = 8080;
        QVERIFY(OpenWindow(settings, std::move(fake)));
        session->DevType = DevTypes::KmbRgRevC;
        session->DevAddr = QStringLiteral("127.0.0.1");
        session->WorkDir = work.path();
        web->Page(QStringLiteral("/userwaninfo.cmd"), HostilePage());
        opened.clear();
        Page()->SetLinkOpener([this](const QUrl& url) { opened << url; });
        QFile::remove(QDir(work.path()).filePath(QStringLiteral("temp.html")));
    }
    void cleanup() { CloseWindow(); }

    // A status page built to stall the layout (nested tables cost a time that doubles per level) is given
    // to the browser bounded: its text is shown, its tables nested only a few levels deep.
    void aStatusPageOfNestedTablesIsBounded_data()
    {
        QTest::addColumn<QString>("page");
        const QString cell = QStringLiteral("<table border=1><tr><td>");
        const QString end = QStringLiteral("</td></tr></table>");
        QTest::newRow("22 levels") << cell.repeated(22) + QStringLiteral("MARK") + end.repeated(22);
        QTest::newRow("50 levels never closed") << cell.repeated(50) + QStringLiteral("MARK");
        QTest::newRow("20 levels, two cells each") << QStringLiteral("<table><tr><td>a</td><td>").repeated(20) +
                                                          QStringLiteral("MARK") +
                                                          QStringLiteral("</td></tr></table>").repeated(20);
    }
    void aStatusPageOfNestedTablesIsBounded()
    {
        QFETCH(QString, page);
        web->Page(QStringLiteral("/userwaninfo.cmd"), page);
        window->resize(602, 600);
        window->GoToPage(14, false);
        QCOMPARE(session->CurPage, 14);
        ReportBrowser* browser = Page()->Browser();
        QVERIFY(browser->toPlainText().contains(QStringLiteral("MARK")));
        const int depth = TableDepth(browser->document()->rootFrame());
        QVERIFY2(depth >= 1 && depth <= 6, qPrintable(QString::number(depth)));
    }

    void nothingFetchedNoScriptRunOnlyWebLinksLeave()
    {
        window->resize(602, 600);
        window->GoToPage(14, false);
        QCOMPARE(session->CurPage, 14);
        ReportBrowser* browser = Page()->Browser();
        QVERIFY(browser->toPlainText().contains(QStringLiteral("WAN up")));
        QVERIFY(!browser->toPlainText().contains(QStringLiteral("SCRIPTRAN")));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!stranger.hasPendingConnections());
        QVERIFY(!stranger.waitForNewConnection(0));

        for (const char* anchor : {"relative", "script-link", "file-link", "web-link"})
            Click(QString::fromLatin1(anchor));
        // Relative to the page as fetched, port included; javascript: and file: go nowhere.
        QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8080/wancfg.cmd?x=1")),
                                      QUrl(QStringLiteral("https://vorna.example/help"))}));
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // "temp.html" is a link someone planted in the working folder: it is not written through, the box says
    // why, the report is shown all the same and a refresh stays possible.
    void aReportThatCannotBeWrittenSaysWhyAndKeepsTheWindowUsable()
    {
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("victim"));
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("untouched");
        victim.close();
        QVERIFY(QFile::link(target, QDir(work.path()).filePath(QStringLiteral("temp.html"))));

        window->GoToPage(14, false);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes[0].startsWith(QStringLiteral("Ошибка записи: ")), qPrintable(dialogs.boxes[0]));
        QVERIFY(dialogs.boxes[0].contains(QStringLiteral("temp.html")));
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("untouched"));
        QVERIFY(Page()->Browser()->toPlainText().contains(QStringLiteral("WAN up")));
        QVERIFY(window->CloseButton()->isVisibleTo(window.get()));
        QVERIFY(window->CloseButton()->isEnabled());

        web->Page(QStringLiteral("/userwaninfo.cmd"), QStringLiteral("<p>WAN down</p>"));
        QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
        QCOMPARE(dialogs.boxes.size(), 2);
        QVERIFY(Page()->Browser()->toPlainText().contains(QStringLiteral("WAN down")));
        QVERIFY(window->CloseButton()->isEnabled());
    }
};

QTEST_MAIN(ReportPageTest)
#include "ReportPageTest.moc"
