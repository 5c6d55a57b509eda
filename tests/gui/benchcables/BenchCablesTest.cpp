// The bench view through three virtual cables, a simulated terminal at the same factory address behind
// each: one run provisions the three, continuous mode a second terminal per cable after the first is
// unplugged; every terminal leaves its line in the record and every cable comes back as it was. Root
// only: the cables and terminals live in network namespaces the test makes.
#include "Netns.h"
#include "ProcessRun.h"
#include "RecordLines.h"
#include "RecordingDialogs.h"
#include "gui/benchview/TBenchRow.h"
#include "gui/benchview/TBenchView.h"
#include "core/netsetup/DiscoveredAdapter.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

const int Cables = 3;
const QString TimeScale = QStringLiteral("0.01");

// The PC side of the cables as the PC namespace holds them (the test itself runs outside it).
class LabAdapters : public AdapterSource
{
public:
    bool Discover(QList<DiscoveredAdapter>& out) override
    {
        out.clear();
        for (int i = 0; i < Cables; ++i) {
            DiscoveredAdapter a;
            a.Index = quint32(i + 2);
            a.SystemName = QStringLiteral("kmbv%1").arg(i);
            a.Description = a.SystemName;
            a.Ethernet = true;
            out << a;
        }
        return true;
    }
};

} // namespace

class BenchCablesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Netns::Lab> lab;
    std::unique_ptr<QTemporaryDir> dir;
    std::vector<std::unique_ptr<QProcess>> sims;
    RecordingDialogs dialogs;
    QString before;

    QString RecordPath() const { return dir->filePath(QStringLiteral("record.jsonl")); }
    QList<QJsonObject> Lines() const
    {
        QList<QJsonObject> lines;
        for (const QJsonObject& l : ReadRecordLines(RecordPath()))
            if (l.value(QStringLiteral("Outcome")).toString() != QLatin1String("skipped"))
                lines << l;
        return lines;
    }
    void StartTerminals(int count)
    {
        for (int i = 0; i < Cables; ++i) {
            auto sim = std::make_unique<QProcess>();
            sim->setProcessChannelMode(QProcess::MergedChannels);
            sim->start(QStringLiteral("ip"),
                       lab->InTerminal(i, KmBin("kmsim"),
                                       {QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"),
                                        QStringLiteral("192.168.1.1"), QStringLiteral("--port"), QStringLiteral("80"),
                                        QStringLiteral("--set"), QStringLiteral("serial=VRNV%100000100").arg(i),
                                        QStringLiteral("--batch"), QString::number(count), QStringLiteral("--link"),
                                        QStringLiteral("lan1"), QStringLiteral("--swap-idle"), QStringLiteral("100"),
                                        QStringLiteral("--swap-pause"), QStringLiteral("20"),
                                        QStringLiteral("--time-scale"), TimeScale}));
            QVERIFY(sim->waitForStarted(5000));
            QString banner;
            while (!banner.contains(QStringLiteral("listening")) && sim->waitForReadyRead(20000))
                banner += QString::fromUtf8(sim->readAll());
            QVERIFY2(banner.contains(QStringLiteral("listening")), qPrintable(banner));
            sims.push_back(std::move(sim));
        }
    }
    std::unique_ptr<TBenchView> View(bool continuous)
    {
        auto view = std::make_unique<TBenchView>(dialogs, QStringLiteral("KMB-RG"), RecordPath());
        view->SetAdapterSource(std::make_unique<LabAdapters>());
        view->SetKmctl(QStringLiteral("ip"), lab->InPc(KmBin("kmctl"), {}),
                       {QStringLiteral("--time-scale"), TimeScale});
        for (int i = 0; i < view->SetupList()->topLevelItemCount(); ++i)
            view->SetupList()->topLevelItem(i)->setCheckState(TBenchView::SetAdapter, Qt::Checked);
        view->ChoicesRadio()->setChecked(true);
        view->ChoicesEdit()->setText(dir->filePath(QStringLiteral("choices.ini")));
        view->ContinuousBox()->setChecked(continuous);
        return view;
    }
    void ExpectProvisioned(const TBenchView& view, int perCable)
    {
        const QList<QJsonObject> lines = Lines();
        QCOMPARE(lines.size(), Cables * perCable);
        QSet<QString> serials;
        for (const QJsonObject& l : lines) {
            QCOMPARE(l.value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"));
            QVERIFY(l.value(QStringLiteral("ConfigSaved")).toBool());
            serials << l.value(QStringLiteral("Adapter")).toString() + l.value(QStringLiteral("Serial")).toString();
        }
        QCOMPARE(serials.size(), Cables * perCable);
        QFile record(RecordPath());
        QVERIFY(record.open(QIODevice::ReadOnly));
        QVERIFY(!record.readAll().contains("Bench-Pppoe-77"));
        QCOMPARE(view.Rows().size(), size_t(Cables));
        for (const auto& row : view.Rows()) {
            QCOMPARE(row->Done(), perCable);
            QCOMPARE(row->Failed(), 0);
            QVERIFY(row->Serial().startsWith(QStringLiteral("VRNV")));
            QVERIFY(row->Model().startsWith(QStringLiteral("KMB-RG")));
        }
        QVERIFY2(view.SummaryText().startsWith(QStringLiteral("Готово: %1, с ошибкой: 0").arg(Cables * perCable)),
                 qPrintable(view.SummaryText()));
    }
    void ExpectCablesBack()
    {
        QCOMPARE(lab->PcNetwork(), before);
        QVERIFY(QDir(dir->filePath(QStringLiteral("state"))).entryList({QStringLiteral("adapter-*.json")}).isEmpty());
    }

private Q_SLOTS:
    void init()
    {
        dialogs = RecordingDialogs();
        lab = std::make_unique<Netns::Lab>(QStringLiteral("kmbv"));
        QString why;
        if (!lab->Create("nameserver 10.6.0.1\n", why))
            QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here: ") + why));
        for (int i = 0; i < Cables; ++i)
            QVERIFY2(lab->AddCable(QStringLiteral("kmbv%1").arg(i), QStringLiteral("10.6.%1.10/24").arg(i), QString(),
                                   QStringLiteral("lan1"), QStringLiteral("192.168.1.1/24"), why),
                     qPrintable(why));
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QFile choices(dir->filePath(QStringLiteral("choices.ini")));
        QVERIFY(choices.open(QIODevice::WriteOnly));
        choices.write("PppoeLogin=bench\nPppoePass=Bench-Pppoe-77\nWifiOn=1\nSsid=bench-net\nWifiSecMode=3\n"
                      "WifiKey=Bench-Wifi-1234\n");
        choices.close();
        // The runs' restore records and the verbs' data in the test's own folders.
        qputenv("KM_STATE_DIR", dir->filePath(QStringLiteral("state")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir->filePath(QStringLiteral("data")).toLocal8Bit());
        before = lab->PcNetwork();
    }
    void cleanup()
    {
        for (auto& sim : sims) {
            sim->terminate();
            sim->waitForFinished(5000);
        }
        sims.clear();
        lab.reset();
    }

    // One run: a terminal on each cable, the run ends by itself.
    void threeCablesInOneRun()
    {
        StartTerminals(1);
        auto view = View(false);
        QSignalSpy finished(view.get(), &TBenchView::Finished);
        QVERIFY(view->StartClick());
        QVERIFY2(finished.wait(240000), qPrintable(view->StatusLabel()->text()));
        for (const auto& row : view->Rows())
            QVERIFY2(row->Done() == 1, qPrintable(row->Details()));
        ExpectProvisioned(*view, 1);
        ExpectCablesBack();
    }

    // Continuous: the second terminal of each cable starts by itself; closing the view then asks, ends
    // the work and brings every cable back.
    void continuousTwoTerminalsPerCableThenClose()
    {
        StartTerminals(2);
        auto view = View(true);
        view->show();
        QVERIFY(view->StartClick());
        QTRY_VERIFY_WITH_TIMEOUT(Lines().size() >= 2 * Cables || !view->Running(), 240000);
        QVERIFY(view->Running());
        // Shown: the rows count their terminals as the record has them.
        QTRY_VERIFY_WITH_TIMEOUT(view->RowList()->topLevelItem(0)->text(TBenchView::ColCount) == QLatin1String("2"),
                                 5000);
        dialogs.answers = {true};
        view->close();
        QCOMPARE(dialogs.warnings, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!view->Running(), 60000);
        QVERIFY(!view->isVisible());
        ExpectProvisioned(*view, 2);
        ExpectCablesBack();
    }
};

QTEST_MAIN(BenchCablesTest)
#include "BenchCablesTest.moc"
