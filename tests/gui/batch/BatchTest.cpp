// The wizard as a provisioning bench, against simulated terminals on loopback: each terminal's run ends in
// one line of the provisioning record, "Следующий терминал" starts the next terminal with the same type
// and choices and nothing else of the one before, and the report of page 14 can be kept (HTML, PDF, print).
#include "platform/RealClock.h"
#include "RecordLines.h"
#include "SimRunner.h"
#include "gui/pages/configure/TFPage13.h"
#include "gui/pages/report/TFPage14.h"
#include "gui/pages/identify/TFPage5.h"
#include "gui/TMDialog.h"
#include "gui/TWizardPage.h"
#include "WindowRig.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

class BatchTest : public QObject, protected WindowRig
{
    Q_OBJECT

private:
    std::unique_ptr<SimRunner> sim;
    QTemporaryDir work;
    quint16 port = 0;
    const QString address = QStringLiteral("127.0.0.63");

    template <typename T> T* On(int page, const char* name)
    {
        T* w = window->Page(page)->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s on page %d", name, page);
        return w;
    }
    QString RecordPath() const { return work.filePath(QStringLiteral("provision.jsonl")); }
    // A terminal on the cable: another serial number and firmware for each.
    void Cable(const QString& serial, const QString& firmware)
    {
        sim.reset();
        SimOptions o;
        o.type = DevTypes::Kmb2;
        o.address = address;
        o.port = port;
        o.firmware = firmware;
        o.timeScale = 0.001;
        o.scenario = QJsonObject{{QStringLiteral("serial"), serial}};
        sim = SimRunner::Start(o);
        port = sim->Port();
    }
    void Next()
    {
        QVERIFY(window->NextButton()->isVisibleTo(window.get()));
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
    }
    // Identification on page 5, on through the pages the terminal offers to the summary, the upload, the
    // report and the farewell. The PPPoE fields are typed when `login` is given.
    void RunTerminal(const QString& login, const QString& password)
    {
        window->GoToPage(5, false);
        QCOMPARE(session->CurPage, 5);
        QVERIFY2(session->Device && session->Device->Name.contains(QStringLiteral("KMB")),
                 qPrintable(dialogs.boxes.join(u'|')));
        for (int guard = 0; session->CurPage != 12 && guard < 8; ++guard) {
            Next();
            if (session->CurPage == 8 && !login.isEmpty()) {
                On<QLineEdit>(8, "LoginEdit")->setText(login);
                On<QLineEdit>(8, "PassEdit")->setText(password);
            }
        }
        QCOMPARE(session->CurPage, 12);
        Next(); // the writer runs and moves on to the report
        QCOMPARE(session->CurPage, 14);
        Next();
        QCOMPARE(session->CurPage, 15);
    }
    QList<QJsonObject> RecordLines() { return ReadRecordLines(RecordPath()); }
    bool JournalHas(const QString& text)
    {
        for (const QJsonObject& e : sim->Journal())
            if (QString::fromUtf8(QJsonDocument(e).toJson()).contains(text))
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase() { SetProgramTimeScale(0.001); }
    void init()
    {
        QVERIFY(work.isValid());
        Cable(QStringLiteral("VRN0B0000001"), QStringLiteral("2.2.2858"));
        Settings settings;
        settings.httpPort = port;
        settings.typeAddress.insert(DevTypes::Kmb2, address);
        settings.recordFile = RecordPath();
        QVERIFY(OpenWindow(settings));
        session->WorkDir = work.path();
        dialogs.answer = false;
        auto* combo = window->Page(0)->findChild<QComboBox*>(QStringLiteral("ComboBoxDevice"));
        combo->setCurrentIndex(combo->findText(DevTypes::Kmb2));
        Q_EMIT combo->activated(combo->currentIndex());
        QTest::mouseClick(window->Page(0)->findChild<QPushButton*>(QStringLiteral("BtnConfig")), Qt::LeftButton);
        QCOMPARE(session->CurPage, 1);
    }
    void cleanup()
    {
        CloseWindow();
        sim.reset();
        QFile::remove(RecordPath());
    }

    // Two terminals one after the other: each gets its own line (its serial, its firmware), the second is
    // written with the first one's choices, and nothing identification or the upload told of the first
    // survives "Следующий терминал".
    void nextTerminalKeepsTypeAndChoicesAndClearsTheTerminal()
    {
        RunTerminal(QStringLiteral("abonent-17"), QStringLiteral("pppoe-Secret-1"));
        QList<QJsonObject> lines = RecordLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value(QStringLiteral("Serial")).toString(), QStringLiteral("VRN0B0000001"));
        QCOMPARE(lines[0].value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"));
        QVERIFY(lines[0].value(QStringLiteral("ConfigSaved")).toBool());
        QVERIFY(lines[0].value(QStringLiteral("Model")).toString().contains(QStringLiteral("KMB")));
        QCOMPARE(lines[0].value(QStringLiteral("Rows")).toObject().value(QStringLiteral("Internet")).toString(),
                 QStringLiteral("ok"));
        QVERIFY(On<QLabel>(15, "RecordText")->text().contains(RecordPath()));
        QVERIFY(JournalHas(QStringLiteral("abonent-17")));
        const QString firstFw = lines[0].value(QStringLiteral("FwBefore")).toString();
        QVERIFY(firstFw.contains(QStringLiteral("2858")));

        QTest::mouseClick(On<QPushButton>(15, "BtnNextTerminal"), Qt::LeftButton);
        QCOMPARE(session->CurPage, 3);
        QVERIFY(window->Page(3)->isVisible());
        QVERIFY(!window->Page(15)->isVisible() && !window->Page(4)->isVisible());
        QCOMPARE(session->DevType, DevTypes::Kmb2);
        QCOMPARE(session->DevAddr, address);
        QVERIFY(!session->Device);
        QVERIFY(!session->ConfigSaved);
        QVERIFY(!session->UpdateMode);
        QVERIFY(!window->CloseButton()->isVisible());
        QVERIFY(static_cast<TFPage5*>(window->Page(5))->State().DevText.isEmpty());
        QVERIFY(window->Record().Current().serial.isEmpty());
        QVERIFY(window->Record().writtenTo.isEmpty());
        QVERIFY(!window->Guard().Closed() && !window->Guard().CloseRunning());

        // The next terminal on the same cable.
        Cable(QStringLiteral("VRN0B0000002"), QStringLiteral("2.2.2901"));
        window->GoToPage(5, false);
        QVERIFY(session->Device);
        QCOMPARE(session->Device->PppoeLogin, QStringLiteral("abonent-17"));
        QCOMPARE(session->Device->PppoePass, QStringLiteral("pppoe-Secret-1"));
        // The upload page starts afresh: no icon of the terminal before.
        for (const char* icon : {"InternetConfigImage", "SoftConfigImage"})
            QVERIFY(!On<QLabel>(13, icon)->property("ok").isValid());
        RunTerminal(QString(), QString()); // one click per page: nothing typed
        QCOMPARE(On<QLineEdit>(12, "LoginEdit")->text(), QStringLiteral("abonent-17"));
        QVERIFY(JournalHas(QStringLiteral("abonent-17")));

        lines = RecordLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].value(QStringLiteral("Serial")).toString(), QStringLiteral("VRN0B0000002"));
        QVERIFY(lines[1].value(QStringLiteral("FwBefore")).toString().contains(QStringLiteral("2901")));
        QCOMPARE(lines[1].value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"));
        QVERIFY(lines[1].value(QStringLiteral("Started")).toString() >= lines[0].value(QStringLiteral("Ended")).toString());
        QFile raw(RecordPath());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains("pppoe-Secret-1"));
    }

    // After a configuration that was not written, the next terminal puts the adapter back as the end of a
    // run does; the restore runs once, with the settings saved before the change.
    void nextTerminalRestoresAnAdapterWhoseConfigurationWasNotWritten()
    {
        RunTerminal(QString(), QString());
        QStringList restored;
        window->SetAdapterRestore([&restored](const std::shared_ptr<SIfcInfo>& saved) {
            restored << (saved ? saved->AdapterName : QStringLiteral("-"));
        });
        auto saved = std::make_shared<SIfcInfo>();
        saved->AdapterName = QStringLiteral("bench0");
        session->SavedAdapter = saved;
        session->AdapterChanged = true;
        session->ConfigSaved = false;
        QTest::mouseClick(On<QPushButton>(15, "BtnNextTerminal"), Qt::LeftButton);
        QCOMPARE(restored, QStringList{QStringLiteral("bench0")});
        QCOMPARE(session->CurPage, 3);
        QVERIFY(!window->Page(4)->isVisible());
        QVERIFY(!session->AdapterChanged && !session->SavedAdapter);
        window->FormClose();
        QCOMPARE(restored.size(), 1); // nothing left for the close
    }

    // A termination signal in the middle of the writer: the terminal's line says "interrupted" and is in the
    // record before the adapter goes back.
    void signalDuringTheWriterRecordsTheTerminalBeforeTheRestore()
    {
        window->GoToPage(5, false);
        for (int guard = 0; session->CurPage != 12 && guard < 8; ++guard)
            Next();
        QCOMPARE(session->CurPage, 12);
        auto saved = std::make_shared<SIfcInfo>();
        saved->AdapterName = QStringLiteral("bench0");
        session->SavedAdapter = saved;
        session->AdapterChanged = true;
        int linesAtRestore = -1;
        window->SetAdapterRestore([&](const std::shared_ptr<SIfcInfo>&) { linesAtRestore = int(RecordLines().size()); });
        QTimer::singleShot(0, window.get(), [this] { window->Guard().RequestEnd(15); });
        Next();
        QVERIFY(window->Guard().Closed());
        QCOMPARE(linesAtRestore, 1);
        const QList<QJsonObject> lines = RecordLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value(QStringLiteral("Outcome")).toString(), QStringLiteral("interrupted"));
        QCOMPARE(lines[0].value(QStringLiteral("Serial")).toString(), QStringLiteral("VRN0B0000001"));
    }

    // A record that cannot take the line (a FIFO in its place, a planted link, a folder) is said on the
    // final page and in the record's state; the run itself is not lost and nothing is written through the
    // link.
    void unwritableRecordIsReportedNotFatal()
    {
        const QString fifo = work.filePath(QStringLiteral("fifo.jsonl"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        session->settings.recordFile = fifo;
        QTemporaryDir logs;
        Diag().folder = logs.path();
        Diag().LogEnabled = true;
        RunTerminal(QString(), QString());
        Diag().LogEnabled = false;
        Diag().folder.clear();
        QFile log(logs.filePath(QStringLiteral("Log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray utf16 = log.readAll();
        const QString logText = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
        QVERIFY(logText.contains(QStringLiteral("Запись о терминале не сохранена: ") + fifo));
        QCOMPARE(session->CurPage, 15);
        QVERIFY(session->ConfigSaved);
        QVERIFY(!window->Record().writeError.isEmpty());
        QVERIFY2(On<QLabel>(15, "RecordText")->text().contains(QStringLiteral("не сохранена")),
                 qPrintable(On<QLabel>(15, "RecordText")->text()));
        QCOMPARE(window->Record().Current().outcome, ProvisionRecord::Outcome::Provisioned);

        const QString target = work.filePath(QStringLiteral("elsewhere.txt"));
        QFile(target).open(QIODevice::WriteOnly);
        const QString link = work.filePath(QStringLiteral("link.jsonl"));
        QVERIFY(QFile::link(target, link));
        // /proc/self/mem passes for a regular file: a write there is no line of a record.
        for (const QString& path : {link, work.path(), work.filePath(QStringLiteral("elsewhere.txt/x.jsonl")),
                                    QStringLiteral("/proc/self/mem")}) {
            session->settings.recordFile = path;
            QVERIFY2(!window->AppendRecord(), qPrintable(path));
            QVERIFY(!window->Record().writeError.isEmpty());
        }
        QCOMPARE(QFileInfo(target).size(), 0);
        // A record that works again takes the next line.
        session->settings.recordFile = RecordPath();
        QVERIFY(window->AppendRecord());
        QCOMPARE(RecordLines().size(), 1);
    }

    // Page 14's report kept: HTML and PDF through the save button, and the print dialog's printer; the
    // terminal named, the PPPoE password masked.
    void reportIsSavedAsHtmlAndPdfAndPrinted()
    {
        window->GoToPage(5, false);
        for (int guard = 0; session->CurPage != 12 && guard < 8; ++guard) {
            Next();
            if (session->CurPage == 8) {
                On<QLineEdit>(8, "LoginEdit")->setText(QStringLiteral("abonent-17"));
                On<QLineEdit>(8, "PassEdit")->setText(QStringLiteral("pppoe-Secret-1"));
            }
        }
        Next();
        QCOMPARE(session->CurPage, 14);
        auto* page = static_cast<TFPage14*>(window->Page(14));
        QString chosen;
        QString suggested;
        page->SetFileChooser([&chosen, &suggested](const QString& offered) {
            suggested = offered;
            return chosen;
        });
        chosen = work.filePath(QStringLiteral("report.html"));
        dialogs.boxes.clear();
        QTest::mouseClick(On<QPushButton>(14, "BtnSaveReport"), Qt::LeftButton);
        // The box says where the file went; the next save starts in that folder.
        QCOMPARE(dialogs.boxes, QStringList{QStringLiteral("Сохранение отчёта: Отчёт сохранён в файл:\n") + chosen});
        QVERIFY(!suggested.startsWith(work.path()));
        QFile html(chosen);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(html.readAll());
        QVERIFY(text.contains(QStringLiteral("VRN0B0000001")));
        QVERIFY(text.contains(QStringLiteral("2.2.2858")));
        QVERIFY(text.contains(session->Device->Name));
        QVERIFY(text.contains(QStringLiteral("abonent-17")));
        QVERIFY(!text.contains(QStringLiteral("pppoe-Secret-1")));

        chosen = work.filePath(QStringLiteral("report.pdf"));
        QTest::mouseClick(On<QPushButton>(14, "BtnSaveReport"), Qt::LeftButton);
        QCOMPARE(QFileInfo(suggested).absolutePath(), work.path());
        QVERIFY(suggested.endsWith(QStringLiteral(".html")));
        QFile pdf(chosen);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.size() > 1000);
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));

        // A planted link in the chosen place is refused with a box, its target left alone.
        const QString target = work.filePath(QStringLiteral("target.txt"));
        QFile(target).open(QIODevice::WriteOnly);
        chosen = work.filePath(QStringLiteral("planted.html"));
        QVERIFY(QFile::link(target, chosen));
        dialogs.boxes.clear();
        QTest::mouseClick(On<QPushButton>(14, "BtnSaveReport"), Qt::LeftButton);
        QCOMPARE(QFileInfo(target).size(), 0);
        QCOMPARE(dialogs.boxes.size(), 1);

        // Printing goes to the printer the dialog chose (here a PDF file); a cancelled dialog prints nothing.
        const QString printed = work.filePath(QStringLiteral("printed.pdf"));
        page->SetPrintDialog([](QPrinter&) { return false; });
        QTest::mouseClick(On<QPushButton>(14, "BtnPrintReport"), Qt::LeftButton);
        QVERIFY(!QFile::exists(printed));
        page->SetPrintDialog([&printed](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        dialogs.boxes.clear();
        QTest::mouseClick(On<QPushButton>(14, "BtnPrintReport"), Qt::LeftButton);
        QFile out(printed);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.readAll().startsWith("%PDF-"));
        QCOMPARE(dialogs.boxes, QStringList{QStringLiteral("Печать отчёта: Отчёт сохранён в файл:\n") + printed});

        // Printed to a file in another folder: saving starts there next, and printing starts where saving does.
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("printouts")));
        const QString elsewhere = work.filePath(QStringLiteral("printouts/report.pdf"));
        QString offeredToPrint;
        page->SetPrintDialog([&](QPrinter& printer) {
            offeredToPrint = printer.outputFileName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(elsewhere);
            return true;
        });
        QTest::mouseClick(On<QPushButton>(14, "BtnPrintReport"), Qt::LeftButton);
        QVERIFY(QFileInfo(elsewhere).size() > 1000);
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            QCOMPARE(QFileInfo(offeredToPrint).absolutePath(), work.path());
        chosen.clear(); // cancelled
        QTest::mouseClick(On<QPushButton>(14, "BtnSaveReport"), Qt::LeftButton);
        QCOMPARE(QFileInfo(suggested).absolutePath(), work.filePath(QStringLiteral("printouts")));

        // A planted link where the print goes is refused as a save's is, its target left alone.
        const QString plantedPrint = work.filePath(QStringLiteral("planted.pdf"));
        QVERIFY(QFile::link(target, plantedPrint));
        page->SetPrintDialog([&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(plantedPrint);
            return true;
        });
        dialogs.boxes.clear();
        QTest::mouseClick(On<QPushButton>(14, "BtnPrintReport"), Qt::LeftButton);
        QCOMPARE(QFileInfo(target).size(), 0);
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY2(dialogs.boxes[0].startsWith(QStringLiteral("Печать отчёта: Не удалось")), qPrintable(dialogs.boxes[0]));
    }
};

QTEST_MAIN(BatchTest)
#include "BatchTest.moc"
