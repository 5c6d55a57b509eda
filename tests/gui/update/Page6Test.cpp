#include "FakeWebClient.h"
#include "RecordLines.h"
#include "RecordingDialogs.h"
#include "SimRunner.h"
#include "gui/TMDialog.h"
#include "gui/TWizardPage.h"

#include "platform/RealClock.h"
#include "core/session/Navigation.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"
#include "core/session/TerminalType.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Page 6 against a simulated KMA-RG:rev.B on loopback, 50 times faster than real time.
class Page6Test : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimRunner> sim;
    std::unique_ptr<Session> session;
    RecordingDialogs dialogs;
    std::unique_ptr<TMDialog> window;
    // These directories live as long as the test object, so both tests share them. init rewrites
    // the image and removes the record file, while the work directory is expected to be emptied by
    // the update itself.
    QTemporaryDir firmware, work, records;

    // The lines the provisioning record holds.
    QList<QJsonObject> RecordLines() const
    {
        return ReadRecordLines(records.filePath(QStringLiteral("provision.jsonl")));
    }

    QLabel* LBild() { return window->Page(Pages::Update)->findChild<QLabel*>(QStringLiteral("LBild")); }
    QProgressBar* ProgressSend()
    {
        return window->Page(Pages::Update)->findChild<QProgressBar*>(QStringLiteral("ProgressSend"));
    }
    // Lists regular files but no subdirectories; an empty list means the packages are gone.
    QStringList PackagesLeft() const { return QDir(work.path()).entryList(QDir::Files); }

private Q_SLOTS:
    void init()
    {
        SimOptions o;
        o.type = DevTypes::KmaRgRevB;
        o.firmware = QStringLiteral("3.13.5.0");
        o.address = QStringLiteral("127.0.0.7");
        o.timeScale = 0.02;
        // The close comes while the terminal is busy with the image: it never finishes writing it.
        if (QByteArray(QTest::currentTestFunction()).startsWith("closing"))
            o.scenario.insert(QStringLiteral("upgrade_fault"), QStringLiteral("flash_stall"));
        sim = SimRunner::Start(o);
        SetProgramTimeScale(0.02);
        QFile image(firmware.filePath(QStringLiteral("firmwarekmarevb")));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write("VRNA" + QByteArray("3.14.2.22").leftJustified(32, '\0') + QByteArray(400000, 'x'));
        image.close();

        session = std::make_unique<Session>(Settings());
        session->FirmwareDir = firmware.path();
        session->settings.recordFile = records.filePath(QStringLiteral("provision.jsonl"));
        QFile::remove(session->settings.recordFile);
        dialogs.boxes.clear();
        window = std::make_unique<TMDialog>(*session, &dialogs);
        window->SetDevConnect(std::make_unique<FakeWebClient>());
        QVERIFY(window->FormCreate());
        window->show();
        session->WorkDir = work.path();
        session->DevType = DevTypes::KmaRgRevB;
        session->DevAddr = sim->Address();
        session->my_ip_addr = QStringLiteral("127.0.0.1");
        session->settings.telnetPort = sim->TelnetPort();
        session->UpdateMode = true;
        ApplyUpdateModeLinks(session->NavLinks);
        // As identification of the 3.13.5.0 terminal leaves the record: its numbers and its version whole.
        session->EnsureDevice().FwMajor = 3;
        session->Device->FwMinor = 13;
        session->Device->FwVersion = QStringLiteral("3.13.5.0");
    }
    void cleanup()
    {
        window.reset();
        session.reset();
        sim.reset();
    }

    void runsToTheRebootedTerminalAndHandsTheWizardBack()
    {
        window->GoToPage(Pages::Update, false);
        QVERIFY(!window->NextButton()->isVisible());
        QVERIFY(window->Guard().OperationRunning());
        QTRY_COMPARE_WITH_TIMEOUT(LBild()->text(), QStringLiteral("Устройство перезагружено"), 30000);
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.join(u'\n')));
        QVERIFY(!ProgressSend()->isVisible());
        // The step in hand and, at the end, the versions before and after.
        QWidget* page = window->Page(Pages::Update);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("StepText"))->text(),
                 QStringLiteral("Шаг 3 из 3: Перезапуск устройства"));
        QLabel* versions = page->findChild<QLabel*>(QStringLiteral("VersionsText"));
        QVERIFY(versions->isVisible());
        QCOMPARE(versions->text(), QStringLiteral("Версия ПО до обновления: 3.13.5.0\nЗаписана версия ПО: ") +
                                       session->Catalogue.KmaRevBEntry.VersionText());
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("TimeLeftText"))->isVisible());
        QCOMPARE(session->NavLinks[Pages::Identification].Next, (NavLink{true, Pages::PortRoles}));
        QCOMPARE(sim->State().value(QStringLiteral("firmware")).toString(), QStringLiteral("3.14.2.22"));
        QVERIFY(PackagesLeft().isEmpty());
        QTRY_VERIFY(!window->Guard().OperationRunning());
        // The update's end, in update mode, is the terminal's line in the provisioning record.
        const QList<QJsonObject> lines = RecordLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"));
        QCOMPARE(lines[0].value(QStringLiteral("Type")).toString(), DevTypes::KmaRgRevB);
        QCOMPARE(lines[0].value(QStringLiteral("FwAfter")).toString(), session->Catalogue.KmaRevBEntry.VersionText());
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("RecordText"))->isVisible());
    }

    // Closing while the firmware is sent or flashed asks first: no leaves the update running; yes stops it
    // (packages deleted, sockets closed), and only then is the adapter put back.
    void closingTheWindowStopsTheUpdateAndDeletesThePackages()
    {
        int restores = 0;
        // Taken inside the restore callback: checking after close() returned could not show that
        // the update had stopped before the restore.
        bool stoppedAtRestore = false;
        window->SetAdapterRestore([&](const std::shared_ptr<SIfcInfo>&) {
            ++restores;
            stoppedAtRestore = !window->Guard().OperationRunning() && PackagesLeft().isEmpty();
        });
        session->AdapterList = std::make_unique<AdapterListType>();
        session->AdapterChanged = true;
        window->GoToPage(Pages::Update, false);
        // Waits until the packages exist and sending has begun; the stall set in init then keeps
        // the update from finishing before either close.
        QTRY_VERIFY_WITH_TIMEOUT(LBild()->text().startsWith(QStringLiteral("Загру")), 20000);
        QVERIFY(!PackagesLeft().isEmpty());

        dialogs.answers = {false};
        window->close();
        QCOMPARE(dialogs.warnings, 1);
        QVERIFY2(dialogs.boxes.value(0).contains(QStringLiteral("терминал может остаться неработоспособным")),
                 qPrintable(dialogs.boxes.join(u'\n')));
        QVERIFY(window->isVisible());
        QVERIFY(window->Guard().OperationRunning());
        QVERIFY(!PackagesLeft().isEmpty());
        QCOMPARE(restores, 0);

        dialogs.answers = {true};
        const QString status = LBild()->text();
        window->close();
        QCOMPARE(dialogs.warnings, 2);
        // Checked without waiting: the stop must be complete when close() returns.
        QVERIFY(PackagesLeft().isEmpty());
        QVERIFY(!window->Guard().OperationRunning());
        QCOMPARE(restores, 1);
        QVERIFY(stoppedAtRestore);
        // The two boxes are the two questions, so the stopped update reported no error of its own.
        QCOMPARE(dialogs.boxes.size(), 2);
        // The stopped update is the terminal's line, written before the adapter went back.
        const QList<QJsonObject> lines = RecordLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value(QStringLiteral("Outcome")).toString(), QStringLiteral("interrupted"));
        // Nothing of the update goes on after the close.
        QTest::qWait(300);
        // The 300 ms wait is 15 s of scaled time, enough for a leftover timer to show itself.
        QCOMPARE(LBild()->text(), status);
        QCOMPARE(RecordLines().size(), 1);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file;
// without it the class's meta-object would be undefined at link time.
QTEST_MAIN(Page6Test)
#include "Page6Test.moc"
