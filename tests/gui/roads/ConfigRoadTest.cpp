// The configuration road as a user walks it, against simulated terminals on loopback: the type picked on
// the start page, the terminal identified on page 5, the pages filled with clicks and keys, the
// configuration written on page 13. What counts is what reached the terminal.
#include "platform/RealClock.h"
#include "SimFormFields.h"
#include "SimRunner.h"
#include "gui/pages/configure/TFPage13.h"
#include "gui/TMDialog.h"
#include "gui/TWizardPage.h"
#include "WindowRig.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class ConfigRoadTest : public QObject, protected WindowRig
{
    Q_OBJECT

private:
    std::unique_ptr<SimRunner> kmb2, kma;
    QTemporaryDir work;

    template <typename T> T* On(int page, const char* name)
    {
        T* w = window->Page(page)->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s on page %d", name, page);
        return w;
    }
    bool NextShown() { return window->NextButton()->isVisibleTo(window.get()); }
    void Next()
    {
        QVERIFY(NextShown());
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
    }
    // The start page's pick, "Настройка терминала", and page 5's identification (the adapter pages have
    // nothing to do for a terminal on loopback); then Next to page 7.
    void IdentifyAndEnterPage7(const QString& type)
    {
        auto* combo = window->Page(0)->findChild<QComboBox*>(QStringLiteral("ComboBoxDevice"));
        combo->setCurrentIndex(combo->findText(type));
        Q_EMIT combo->activated(combo->currentIndex());
        QTest::mouseClick(window->Page(0)->findChild<QPushButton*>(QStringLiteral("BtnConfig")), Qt::LeftButton);
        QCOMPARE(session->CurPage, 1);
        window->GoToPage(5, false);
        QCOMPARE(session->CurPage, 5);
        QVERIFY2(session->Device && session->Device->Name.contains(type.left(3)), qPrintable(dialogs.boxes.join(u'|')));
        Next();
        QCOMPARE(session->CurPage, 7);
    }
    // The fields of the forms the terminal received for a script, as it parsed them.
    QList<SimFormFields> Posted(SimRunner& sim, const QString& script)
    {
        QList<SimFormFields> out;
        for (const QJsonObject& e : sim.Journal()) {
            if (!e.value(QStringLiteral("target")).toString().contains(script))
                continue;
            const QJsonObject headers = e.value(QStringLiteral("headers")).toObject();
            QByteArray contentType;
            for (auto it = headers.begin(); it != headers.end(); ++it)
                if (it.key().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
                    contentType = it.value().toString().toLatin1();
            out << SimFormFields::FromMultipart(e.value(QStringLiteral("body")).toString().toLatin1(), contentType);
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() { SetProgramTimeScale(0.001); }
    void init()
    {
        SimOptions o;
        o.type = DevTypes::Kmb2;
        o.address = QStringLiteral("127.0.0.61");
        o.timeScale = 0.001;
        kmb2 = SimRunner::Start(o);
        o.type = DevTypes::KmaRg;
        o.address = QStringLiteral("127.0.0.62");
        o.port = kmb2->Port();
        kma = SimRunner::Start(o);
        Settings settings;
        settings.httpPort = kmb2->Port();
        settings.typeAddress.insert(DevTypes::Kmb2, kmb2->Address());
        settings.typeAddress.insert(DevTypes::KmaRg, kma->Address());
        QVERIFY(OpenWindow(settings));
        session->WorkDir = work.path();
        dialogs.answer = false; // no firmware update on the way
    }
    void cleanup()
    {
        CloseWindow();
        kma.reset();
        kmb2.reset();
    }

    // A KMA-RG configured after a KMB-2 in the same run: its LAN 1 reaches the terminal as the PC's, and a
    // port range corrected with the keyboard alone reaches it as corrected.
    void kmaRgAfterKmb2WritesLan1AsThePcs()
    {
        IdentifyAndEnterPage7(DevTypes::Kmb2);
        QCOMPARE(On<QComboBox>(7, "LanBox0")->currentText(), QStringLiteral("STB")); // the KMB-2's display
        window->GoToPage(0, true);

        IdentifyAndEnterPage7(DevTypes::KmaRg);
        auto* lan1 = On<QComboBox>(7, "LanBox0");
        QCOMPARE(lan1->currentText(), QStringLiteral("ПК"));
        QVERIFY(!lan1->isEnabled());
        QVERIFY(On<QComboBox>(7, "LanBox1")->isEnabled());
        QTest::keyClick(On<QComboBox>(7, "LanBox3"), Qt::Key_Down); // STB -> VoIP
        // On through the pages this terminal offers (placeholders, no phone, WiFi off) to the ports page.
        for (int guard = 0; session->CurPage != 11 && guard < 5; ++guard)
            Next();
        QCOMPARE(session->CurPage, 11);
        auto* min = On<QLineEdit>(11, "TcpUdpEdit");
        auto* max = On<QLineEdit>(11, "TcpUdpEditMax");
        QTest::mouseClick(min, Qt::LeftButton);
        QTest::keyClicks(min, QStringLiteral("6881"));
        QTest::mouseClick(max, Qt::LeftButton);
        QTest::keyClick(max, Qt::Key_End);
        QTest::keyClick(max, Qt::Key_Backspace);
        QTest::keyClick(max, Qt::Key_Backspace);
        QTest::keyClicks(max, QStringLiteral("99"));
        QCOMPARE(max->text(), QStringLiteral("6899"));
        Next();
        QCOMPARE(session->CurPage, 12);
        QCOMPARE(On<QLineEdit>(12, "TcpUdpEdit")->text(), QStringLiteral("6881..6899"));
        Next();
        QCOMPARE(session->CurPage, 13);
        static_cast<TFPage13*>(window->Page(13))->TimerReboot()->stop();

        const QList<SimFormFields> ports = Posted(*kma, QStringLiteral("services-ports.sh"));
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0].Value(QStringLiteral("port1")), QStringLiteral("Internet")); // the PC's role
        QCOMPARE(ports[0].Value(QStringLiteral("port4")), QStringLiteral("VoIP"));
        QCOMPARE(kma->State().value(QStringLiteral("port_roles")).toArray().at(0).toString(), QStringLiteral("PC"));
        bool torrent = false;
        for (const SimFormFields& rule : Posted(*kma, QStringLiteral("network-nat.sh"))) {
            if (rule.Value(QStringLiteral("name")) != QLatin1String("uTorrent"))
                continue;
            torrent = true;
            QCOMPARE(rule.Value(QStringLiteral("start_port")), QStringLiteral("6881"));
            QCOMPARE(rule.Value(QStringLiteral("end_port")), QStringLiteral("6899"));
        }
        QVERIFY(torrent);
    }
};

QTEST_MAIN(ConfigRoadTest)
#include "ConfigRoadTest.moc"
