#include "UploadRig.h"
#include "WindowRig.h"

#include "platform/RealClock.h"
#include "RecordingDialogs.h"
#include "gui/pages/report/ReportBrowser.h"
#include "gui/pages/configure/TFPage13.h"
#include "gui/TMDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Pages 13 to 15 in the main window, with a web client that accepts every request.
class UploadPagesTest : public QObject, protected WindowRig
{
    Q_OBJECT

private:
    UploadWeb* web = nullptr;
    QTemporaryDir workDir;

    template <typename T> T* On(int page, const char* name)
    {
        return window->Page(page)->findChild<T*>(QString::fromLatin1(name));
    }
    bool Shown(int page, const char* name) { return On<QWidget>(page, name)->isVisibleTo(window.get()); }
    // Shown on its page, whether or not the page is the one on screen.
    bool Set(int page, const char* name) { return !On<QWidget>(page, name)->isHidden(); }
    void Configure(const QString& type, int major, int minor)
    {
        WriterRequests::FillFullChoices(*session, type, major, minor);
        session->DevAddr = QStringLiteral("127.0.0.1");
        session->WorkDir = workDir.path();
        session->CurPage = 12;
    }

private Q_SLOTS:
    void initTestCase() { SetProgramTimeScale(0.001); }
    void init()
    {
        auto fake = std::make_unique<UploadWeb>();
        web = fake.get();
        QVERIFY(OpenWindow(Settings(), std::move(fake)));
    }
    void cleanup() { CloseWindow(); }

    void page13RowsStartEmptyWithoutIcons()
    {
        const char* rows[][3] = {{"LabelPorts", "PortConfigState", "PortConfigStateImage"},
                                 {"LabelInet", "InternetConfig", "InternetConfigImage"},
                                 {"LabelSoft", "SoftConfig", "SoftConfigImage"},
                                 {"LabelPhone", "PhoneConfig", "PhoneConfigImage"},
                                 {"LabelWiFi", "WiFiConfig", "WiFiConfigImage"},
                                 {"LabelApply", "Apply", "ApplyImage"},
                                 {"LabelReboot", "Reboot", "RebootImage"}};
        for (int k = 0; k < 7; ++k) {
            auto* caption = On<QLabel>(13, rows[k][0]);
            auto* status = On<QLabel>(13, rows[k][1]);
            auto* icon = On<QLabel>(13, rows[k][2]);
            QVERIFY2(caption && status && icon, rows[k][0]);
            QCOMPARE(caption->geometry(), QRect(120, 39 + 32 * k, 185, 32));
            QCOMPARE(status->geometry(), QRect(325, 39 + 32 * k, 120, 32));
            QCOMPARE(icon->geometry(), QRect(344, 39 + 32 * k, 32, 32));
            QVERIFY(status->text().isEmpty());
            QVERIFY(icon->isHidden());
        }
        QCOMPARE(On<QLabel>(13, "LabelSoft")->text(), QStringLiteral("Настройка uTorrent/DC++"));
        QCOMPARE(On<QProgressBar>(13, "ProgressReboot")->maximum(), 90);
        QVERIFY(On<QProgressBar>(13, "ProgressReboot")->isHidden());
    }

    void kmb2WritesThenShowsTheReport()
    {
        Configure(QStringLiteral("KMB-2"), 2, 2);
        web->Page(QStringLiteral("/devinfo.cmd"), QStringLiteral("<table><tr><td>PPPoE abc</td></tr></table>"));
        window->GoToPage(13, false);
        QCOMPARE(session->CurPage, 14);
        QVERIFY(session->ConfigSaved);
        QVERIFY(!Set(13, "LabelPorts"));
        QVERIFY(!Set(13, "LabelPhone"));
        QVERIFY(Set(13, "LabelInet"));
        QVERIFY(Set(13, "InternetConfigImage"));
        QVERIFY(On<QLabel>(13, "InternetConfigImage")->property("ok").toBool());
        QVERIFY(On<ReportBrowser>(14, "CppWebBrowser1")->toPlainText().contains(QStringLiteral("PPPoE abc")));
        QVERIFY(Shown(14, "Panel2"));
        QVERIFY(window->CloseButton()->isVisibleTo(window.get()));
        QVERIFY(window->CloseButton()->isEnabled());
        QVERIFY(dialogs.boxes.isEmpty());

        // A refresh while the terminal is away keeps the report and leaves the button disabled.
        web->FailSocket(QStringLiteral("/devinfo.cmd"));
        window->CloseButton()->click();
        QVERIFY(!window->CloseButton()->isEnabled());
        QVERIFY(On<ReportBrowser>(14, "CppWebBrowser1")->toPlainText().contains(QStringLiteral("PPPoE abc")));
        QCOMPARE(dialogs.boxes.size(), 1);

        window->GoToPage(15, false);
        QVERIFY(!window->CloseButton()->isVisibleTo(window.get()));
        QVERIFY(On<QLabel>(15, "SiteLabel")->text().contains(TMDialog::MakerSite()));
        QCOMPARE(On<QLabel>(15, "Thank")->text(), QStringLiteral("Спасибо за использование оборудования \"Ворна\""));
    }

    void kmaRgWaitsNinetyOneTicksForTheReboot()
    {
        Configure(QStringLiteral("KMA-RG"), 0, 0);
        window->GoToPage(13, false);
        auto* page = static_cast<TFPage13*>(window->Page(13));
        page->TimerReboot()->stop();
        QCOMPARE(session->CurPage, 13);
        QCOMPARE(On<QLabel>(13, "Reboot")->text(), QStringLiteral("Перезагружается"));
        QVERIFY(Shown(13, "ProgressReboot"));
        for (int i = 0; i < 90; ++i)
            page->TimerRebootTimer();
        QCOMPARE(session->CurPage, 13);
        QCOMPARE(On<QProgressBar>(13, "ProgressReboot")->value(), 90);
        page->TimerRebootTimer();
        QCOMPARE(session->CurPage, 14);
        QVERIFY(Set(13, "RebootImage"));
        QVERIFY(!Set(13, "Reboot"));
    }

    // A write not sent for want of its session key: its row shows the failure icon, not "Загрузка ..."
    // without one, and a row with a key of its own is written as usual.
    void aRowWhoseWriteHadNoSessionKeyShowsTheFailure()
    {
        Configure(QStringLiteral("KMA-RG:rev.B"), 0, 0);
        web->Page(QStringLiteral("/pmap.html"),
                  QStringLiteral("<html><body>Invalid session key, please try again</body></html>\n"));
        window->GoToPage(13, false);
        QVERIFY(!Set(13, "PortConfigState"));
        QVERIFY(Set(13, "PortConfigStateImage"));
        QVERIFY(!On<QLabel>(13, "PortConfigStateImage")->property("ok").toBool());
        // The Internet login takes its key from the same page: its row fails too. Port forwarding has its
        // own key and goes through.
        QVERIFY(!Set(13, "InternetConfig"));
        QVERIFY(!On<QLabel>(13, "InternetConfigImage")->property("ok").toBool());
        QVERIFY(Set(13, "SoftConfigImage"));
        QVERIFY(On<QLabel>(13, "SoftConfigImage")->property("ok").toBool());
    }

    void protocolErrorKeepsThePageWithItsRows()
    {
        Configure(QStringLiteral("KMB-RG"), 2, 2);
        web->FailStatus(QStringLiteral("/sipsettings/set/"), 404);
        window->GoToPage(13, false);
        QCOMPARE(session->CurPage, 13);
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(On<QLabel>(13, "PhoneConfig")->text(), QStringLiteral("Загрузка ..."));
        QVERIFY(!session->ConfigSaved);
    }
};

QTEST_MAIN(UploadPagesTest)
#include "UploadPagesTest.moc"
