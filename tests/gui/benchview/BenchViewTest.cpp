// The bench view: its rows follow the bench's road as its report comes back over the event lines, the
// work runs as kmctl provision with the cables and choices picked, nothing starts without root or with a
// choices file that has problems, and closing while work runs asks, then ends the work and waits for it.
// kmctl is stood in for by a script that writes the event lines it is given and notes how it was run.
#include "RecordingDialogs.h"
#include "gui/TMDialog.h"
#include "core/bench/BenchEvents.h"
#include "core/bench/BenchSteps.h"
#include "core/bench/ProvisionRun.h"
#include "gui/benchview/TBenchRow.h"
#include "gui/benchview/TBenchView.h"
#include "core/netsetup/DiscoveredAdapter.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/configure/choices/ChoicesFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

// The steps of one cable in memory: each terminal's serial, whether it is found and offered an update,
// how its update and configuration end. Each step notes what the row said while the step ran.
class RoadSteps : public BenchSteps
{
public:
    struct Terminal
    {
        QString serial;
        bool found = true;
        bool offered = true;
        VerbEnd update{0, QJsonObject{{QStringLiteral("Result"), QStringLiteral("updated")},
                                      {QStringLiteral("FwAfter"), QStringLiteral("4.3.0")}}};
        VerbEnd configure{0, QJsonObject{{QStringLiteral("Result"), QStringLiteral("written")},
                                         {QStringLiteral("ConfigSaved"), true}}};
    };
    QList<Terminal> terminals;
    std::function<QString()> look; // the row's words now
    QStringList seen;              // "step: row words"

    bool WaitForArrival() override
    {
        seen << QStringLiteral("arrival: ") + look();
        if (next_ >= terminals.size())
            return false;
        current_ = next_++;
        return true;
    }
    bool WaitForDeparture() override
    {
        seen << QStringLiteral("departure: ") + look();
        return true;
    }
    Identified Identify(ProvisionRecord& r) override
    {
        seen << QStringLiteral("identify: ") + look();
        const Terminal& t = terminals[current_];
        r.serial = t.serial;
        r.mac = QStringLiteral("00:11:22:33:44:") + t.serial.right(2);
        r.model = QStringLiteral("KMB-RG-7702W");
        r.firmwareBefore = QStringLiteral("4.2.10");
        return {t.found, t.found ? QString() : QStringLiteral("no answer at 192.168.1.1"), t.offered};
    }
    VerbEnd Update() override
    {
        seen << QStringLiteral("update: ") + look();
        return terminals[current_].update;
    }
    VerbEnd Configure() override
    {
        seen << QStringLiteral("configure: ") + look();
        return terminals[current_].configure;
    }
    bool Stopping() const override { return false; }

private:
    qsizetype next_ = 0;
    qsizetype current_ = 0;
};

// The road's report as the worker writes it, read back into the row the view draws: the lines cross a
// pipe in pieces, here one byte at a time.
class Wire : public BenchReport
{
public:
    Wire(const QString& adapter, TBenchRow& row)
        : adapter_(adapter)
        , reader_([&row](const QString& a) -> BenchReport* { return a == row.Adapter() ? &row : nullptr; })
    {
    }
    void WaitingForTerminal() override { Send(BenchEvents::Waiting(adapter_)); }
    void StepStarted(const QString& step) override { Send(BenchEvents::StepStarted(adapter_, step)); }
    void SameTerminal(const ProvisionRecord& r) override { Send(BenchEvents::Same(adapter_, r.ToLine({}))); }
    bool TerminalEnded(const ProvisionRecord& r) override
    {
        Send(BenchEvents::Ended(adapter_, r.ToLine({})));
        return true;
    }
    void WaitingForDeparture() override { Send(BenchEvents::Departure(adapter_)); }
    int Rejected() const { return reader_.Rejected(); }

private:
    void Send(const QByteArray& line)
    {
        const QByteArray bytes = line + '\n';
        for (char c : bytes)
            reader_.Feed(QByteArray(1, c));
    }
    QString adapter_;
    BenchEvents::Reader reader_;
};

class Adapters : public AdapterSource
{
public:
    bool Discover(QList<DiscoveredAdapter>& out) override
    {
        out.clear();
        quint32 index = 2;
        for (const char* name : {"kmvw0", "kmvw1", "kmvw2"}) {
            DiscoveredAdapter a;
            a.Index = index++;
            a.SystemName = QString::fromLatin1(name);
            a.Description = a.SystemName;
            a.Ethernet = true;
            out << a;
        }
        // Not wired: page 3 does not list it, neither does the bench.
        DiscoveredAdapter wifi;
        wifi.Index = index;
        wifi.SystemName = QStringLiteral("wlp2s0");
        wifi.Description = QStringLiteral("Wireless");
        wifi.Ethernet = false;
        out << wifi;
        return true;
    }
};

// A KMB-RG terminal as identification leaves it, with the pages' choices given on it.
TDevice PagesDevice(const char* choices)
{
    TDevice d;
    d.Name = QStringLiteral("KMB-RG");
    d.HasPhone = true;
    d.PhonePorts = 2;
    d.UseInternet = true;
    d.HasWifi = true;
    d.WifiOn = true;
    d.UseP2p = true;
    d.UsePortRoles = true;
    d.WifiSecMode = 3;
    d.Ssid = QStringLiteral("VORNA_1");
    d.WifiKey = QStringLiteral("factory-key");
    const ChoicesFile::Outcome r = ChoicesFile::Parse(QByteArray(choices), QStringLiteral("t")).ApplyTo(d, d.Name);
    if (!r.Ok())
        qFatal("choices of the test refused: %s", qPrintable(r.errors.first().Text()));
    return d;
}

const char* const kPagesChoices = "LanRole3=2\nPhoneRole1=1\nPhoneNumber1=4951234\nPhonePass1=sip#1=2\n"
                                  "SipDomain=sip.example\nPppoeLogin=user@isp\nPppoePass= s3cret \nSsid=Home_1\n"
                                  "WifiKey=wifi key 123\nTorrentPortMin=6881\nTorrentPortMax=6889\n";

QByteArray RecordLine(const QString& adapter, const QString& serial, ProvisionRecord::Outcome outcome,
                      const QString& error = {})
{
    ProvisionRecord r;
    r.adapter = adapter;
    r.type = QStringLiteral("KMB-RG");
    r.model = QStringLiteral("KMB-RG-7702W");
    r.serial = serial;
    r.firmwareBefore = QStringLiteral("4.2.10");
    r.firmwareAfter = QStringLiteral("4.3.0");
    r.started = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
    r.ended = r.started.addSecs(95);
    r.outcome = outcome;
    r.error = error;
    r.steps << ProvisionRecord::Step{QStringLiteral("identify"), QStringLiteral("done"), QString()};
    return r.ToLine({QStringLiteral("Sekret-Pass")});
}

} // namespace

class BenchViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    RecordingDialogs dialogs;

    QString Path(const QString& name) const { return dir->filePath(name); }
    QString Calls() const
    {
        QFile f(Path(QStringLiteral("calls")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The stand-in for kmctl: notes its arguments, writes the lines of "out", then, when "hang" is there,
    // runs until told to end, which it notes too.
    void MakeKmctl() const
    {
        const QByteArray script = "#!/bin/sh\n"
                                  "d=$(dirname \"$0\")\n"
                                  "echo \"$*\" >> \"$d/calls\"\n"
                                  "trap 'echo TERM >> \"$d/calls\"; exit 143' TERM\n"
                                  "cat \"$d/out\" 2>/dev/null\n"
                                  "echo \"kmctl: kmvw0: a note of the bench\" >&2\n"
                                  "echo \"somewhere: a line of no cable\" >&2\n"
                                  "while [ -e \"$d/hang\" ]; do sleep 0.02; done\n"
                                  "exit $(cat \"$d/status\" 2>/dev/null || echo 0)\n";
        WriteFile(QStringLiteral("kmctl"), script);
        QFile::setPermissions(Path(QStringLiteral("kmctl")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    std::unique_ptr<TBenchView> View(bool root = true)
    {
        auto view =
            std::make_unique<TBenchView>(dialogs, QStringLiteral("KMB-RG"), Path(QStringLiteral("record.jsonl")));
        view->SetAdapterSource(std::make_unique<Adapters>());
        view->SetKmctl(Path(QStringLiteral("kmctl")));
        view->isRoot = [root] { return root; };
        return view;
    }
    static void Check(TBenchView& view, int row, const QString& type = {}, int update = 0)
    {
        QTreeWidgetItem* item = view.SetupList()->topLevelItem(row);
        item->setCheckState(TBenchView::SetAdapter, Qt::Checked);
        if (!type.isEmpty())
            qobject_cast<QComboBox*>(view.SetupList()->itemWidget(item, TBenchView::SetType))->setCurrentText(type);
        qobject_cast<QComboBox*>(view.SetupList()->itemWidget(item, TBenchView::SetUpdate))->setCurrentIndex(update);
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        dialogs = RecordingDialogs();
        MakeKmctl();
    }

    // Each step's outcome shows in the row while the road runs, through the event lines cut byte by byte.
    void rowsFollowEachStep_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<int>("updateStatus");
        QTest::addColumn<QString>("configureResult");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("fwAfter");
        const QStringList full{QStringLiteral("arrival: подготовка адаптера"),
                               QStringLiteral("identify: определение терминала"),
                               QStringLiteral("update: обновление ПО"), QStringLiteral("configure: запись настроек")};
        QTest::newRow("updated and written") << true << true << 0 << "written" << full << "готово" << 1 << "4.3.0";
        QTest::newRow("no update offered")
            << true << false << 0 << "written" << QStringList{full[0], full[1], full[3]} << "готово" << 1 << "4.2.10";
        QTest::newRow("not found") << false << true << 0 << "written" << QStringList{full[0], full[1]}
                                   << "ошибка: no answer at 192.168.1.1" << 0 << "4.2.10";
        QTest::newRow("update failed") << true << true << 1 << "written" << QStringList{full[0], full[1], full[2]}
                                       << "ошибка: kmctl update ended with 1" << 0 << "4.2.10";
        QTest::newRow("configuration refused, answered as written")
            << true << false << 0 << "written-but-status-1" << QStringList{full[0], full[1], full[3]} << "ошибка:" << 0
            << "4.2.10";
    }
    void rowsFollowEachStep()
    {
        QFETCH(bool, found);
        QFETCH(bool, offered);
        QFETCH(int, updateStatus);
        QFETCH(QString, configureResult);
        QFETCH(QStringList, seen);
        QFETCH(QString, end);
        QFETCH(int, done);
        QFETCH(QString, fwAfter);
        // A type the update is offered for.
        TBenchRow row(QStringLiteral("kmvw0"), QStringLiteral("KMA-RG"), true);
        Wire wire(QStringLiteral("kmvw0"), row);
        RoadSteps steps;
        RoadSteps::Terminal t;
        t.serial = QStringLiteral("VRNA00000100");
        t.found = found;
        t.offered = offered;
        t.update.status = updateStatus;
        if (updateStatus != 0)
            t.update.outcome = QJsonObject{{QStringLiteral("Result"), QStringLiteral("failed")}};
        if (configureResult == QLatin1String("written-but-status-1"))
            t.configure.status = 1; // a verdict the exit status does not bear out
        steps.terminals << t;
        steps.look = [&row] { return row.StateText(); };
        ProvisionRun run({QStringLiteral("kmvw0"), QStringLiteral("KMA-RG"), true, false, QStringLiteral("1.0")}, steps,
                         wire);
        run.Run();
        QCOMPARE(steps.seen, seen);
        QVERIFY2(row.StateText().startsWith(end), qPrintable(row.StateText()));
        QCOMPARE(row.Done(), done);
        QCOMPARE(row.Failed(), done ? 0 : 1);
        QCOMPARE(row.Serial(), QStringLiteral("VRNA00000100"));
        QCOMPARE(row.FirmwareBefore(), QStringLiteral("4.2.10"));
        QCOMPARE(row.FirmwareAfter(), fwAfter);
        QCOMPARE(wire.Rejected(), 0);
        // The details tell the steps and the record line.
        QVERIFY(row.Details().contains(QStringLiteral("определение: ")));
        QVERIFY(row.Details().contains(QStringLiteral("\"Serial\":\"VRNA00000100\"")));
    }

    // Continuous: each terminal done, unplugged and the next one; the same one back after its reboot is
    // not counted twice; the count per cable grows.
    void continuousCountsEachTerminal()
    {
        TBenchRow row(QStringLiteral("kmvw1"), QStringLiteral("KMB-RG"), false);
        Wire wire(QStringLiteral("kmvw1"), row);
        RoadSteps steps;
        for (const char* serial : {"S1", "S1", "S2", "S3"}) {
            RoadSteps::Terminal t;
            t.serial = QString::fromLatin1(serial);
            steps.terminals << t;
        }
        steps.look = [&row] { return row.StateText(); };
        ProvisionRun run({QStringLiteral("kmvw1"), QStringLiteral("KMB-RG"), false, true, QStringLiteral("1.0")}, steps,
                         wire);
        run.Run();
        QCOMPARE(row.Done(), 3);
        QCOMPARE(row.Failed(), 0);
        QCOMPARE(row.Serial(), QStringLiteral("S3"));
        // Waiting for departure, then the terminal gone and the cable waiting for the next.
        QVERIFY(steps.seen.contains(QStringLiteral("departure: готово; отключите терминал")));
        QVERIFY(steps.seen.contains(QStringLiteral("departure: тот же терминал снова на кабеле; отключите его")));
        QCOMPARE(steps.seen.count(QStringLiteral("identify: определение терминала")), 4);
        QCOMPARE(wire.Rejected(), 0);
    }

    // Lines from a stranger, of another cable, cut short, binary or endless are dropped; the good ones
    // around them still count.
    void hostileEventLines()
    {
        TBenchRow row(QStringLiteral("kmvw0"), QStringLiteral("KMB-RG"), false);
        BenchEvents::Reader reader(
            [&row](const QString& a) -> BenchReport* { return a == row.Adapter() ? &row : nullptr; });
        QByteArray flood(BenchEvents::MaxLineBytes + 10, 'x');
        QByteArray binary("\x00\xff{\"Bench\"\x01", 10);
        reader.Feed(BenchEvents::StepStarted(QStringLiteral("kmvw0"), QStringLiteral("identify")) + '\n');
        QCOMPARE(row.Now(), TBenchRow::State::Identifying);
        // The update's progress, then a new step starts without it.
        reader.Feed(BenchEvents::StepStarted(QStringLiteral("kmvw0"), QStringLiteral("update")) + '\n' +
                    BenchEvents::Progress(QStringLiteral("kmvw0"), 42, 80) + '\n');
        QCOMPARE(row.StateText(), QStringLiteral("обновление ПО: 42%, осталось 1 мин 20 с"));
        reader.Feed(BenchEvents::Progress(QStringLiteral("kmvw0"), -1, 35) + '\n');
        QCOMPARE(row.StateText(), QStringLiteral("обновление ПО: осталось 35 с"));
        reader.Feed(BenchEvents::StepStarted(QStringLiteral("kmvw0"), QStringLiteral("identify")) + '\n');
        reader.Feed(BenchEvents::Ended(QStringLiteral("eth9"), RecordLine(QStringLiteral("eth9"), QStringLiteral("X"),
                                                                          ProvisionRecord::Outcome::Provisioned)) +
                    '\n');
        // The line names this cable, its record another.
        reader.Feed(BenchEvents::Ended(QStringLiteral("kmvw0"), RecordLine(QStringLiteral("eth9"), QStringLiteral("X"),
                                                                           ProvisionRecord::Outcome::Provisioned)) +
                    '\n');
        reader.Feed(BenchEvents::StepStarted(QStringLiteral("kmvw0"), QStringLiteral("rm -rf")) + '\n');
        reader.Feed(R"({"Bench":"ended","Adapter":"kmvw0","Record":{"Outcome":"provisioned"}})"
                    "\n");
        reader.Feed(R"({"Bench":"ended","Adapter":"kmvw0","Record":"not an object"})"
                    "\n");
        reader.Feed("[1,2,3]\n" + binary + "\n");
        reader.Feed(BenchEvents::Progress(QStringLiteral("kmvw0"), 101, 5) + '\n');
        reader.Feed(R"({"Bench":"progress","Adapter":"kmvw0","Percent":4.5,"SecondsLeft":3})"
                    "\n");
        reader.Feed(R"({"Bench":"progress","Adapter":"kmvw0","Percent":"50","SecondsLeft":3})"
                    "\n");
        reader.Feed(flood.left(600000));
        reader.Feed(flood.mid(600000) + "\n");
        QCOMPARE(row.Now(), TBenchRow::State::Identifying);
        QCOMPARE(row.Done(), 0);
        QCOMPARE(reader.Rejected(), 11);
        QCOMPARE(row.StateText(), QStringLiteral("определение терминала"));
        // The line after the flood is read whole.
        reader.Feed(
            BenchEvents::Ended(QStringLiteral("kmvw0"), RecordLine(QStringLiteral("kmvw0"), QStringLiteral("S9"),
                                                                   ProvisionRecord::Outcome::Provisioned)));
        QCOMPARE(row.Done(), 0); // no line end yet
        reader.Feed("\n");
        QCOMPARE(row.Done(), 1);
        QCOMPARE(row.Serial(), QStringLiteral("S9"));
    }

    void listsTheWiredAdaptersOnly()
    {
        auto view = View();
        QStringList names;
        for (int i = 0; i < view->SetupList()->topLevelItemCount(); ++i)
            names << view->SetupList()->topLevelItem(i)->data(TBenchView::SetAdapter, Qt::UserRole).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("kmvw0"), QStringLiteral("kmvw1"), QStringLiteral("kmvw2")}));
        auto* type = qobject_cast<QComboBox*>(
            view->SetupList()->itemWidget(view->SetupList()->topLevelItem(1), TBenchView::SetType));
        QCOMPARE(type->currentText(), QStringLiteral("KMB-RG")); // the start page's type
    }

    void refusedWithoutRoot()
    {
        auto view = View(false);
        Check(*view, 0);
        QVERIFY(!view->StartClick());
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(dialogs.boxes.first().contains(QStringLiteral("pkexec")));
        QVERIFY(view->StatusLabel()->text().contains(QStringLiteral("pkexec")));
        QVERIFY(!view->Running());
        QTest::qWait(100);
        QCOMPARE(Calls(), QString());
    }

    void aChoicesFileWithProblemsStartsNothing()
    {
        auto view = View();
        Check(*view, 0);
        WriteFile(QStringLiteral("bad.ini"), "PppoeLogin=x\nNoSuchKey=1\nWifiOn=maybe\n");
        view->ChoicesRadio()->setChecked(true);
        view->ChoicesEdit()->setText(Path(QStringLiteral("bad.ini")));
        QVERIFY(!view->StartClick());
        const QString problems = view->findChild<QLabel*>(QStringLiteral("LChoicesProblems"))->text();
        QVERIFY2(problems.contains(Path(QStringLiteral("bad.ini")) + QStringLiteral(":2:")), qPrintable(problems));
        QVERIFY2(problems.contains(Path(QStringLiteral("bad.ini")) + QStringLiteral(":3:")), qPrintable(problems));
        // A FIFO in the file's place is refused, not waited on.
        const QString fifo = Path(QStringLiteral("fifo.ini"));
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        view->ChoicesEdit()->setText(fifo);
        QVERIFY(!view->StartClick());
        QVERIFY(!view->findChild<QLabel*>(QStringLiteral("LChoicesProblems"))->text().isEmpty());
        QTest::qWait(100);
        QCOMPARE(Calls(), QString());
    }

    // The cables picked, each with its type, one kmctl per update choice; rows from its event lines.
    void runsKmctlProvisionWithTheCablesPicked()
    {
        WriteFile(
            QStringLiteral("out"),
            BenchEvents::Waiting(QStringLiteral("kmvw0")) + '\n' +
                BenchEvents::StepStarted(QStringLiteral("kmvw0"), QStringLiteral("identify")) + '\n' +
                BenchEvents::Ended(QStringLiteral("kmvw0"), RecordLine(QStringLiteral("kmvw0"), QStringLiteral("VRNA1"),
                                                                       ProvisionRecord::Outcome::Provisioned)) +
                '\n' +
                BenchEvents::Ended(QStringLiteral("kmvw2"),
                                   RecordLine(QStringLiteral("kmvw2"), QStringLiteral("VRNC1"),
                                              ProvisionRecord::Outcome::Failed, QStringLiteral("no answer"))) +
                '\n');
        auto view = View();
        Check(*view, 0, QStringLiteral("KMB-RG:rev.C"), 0);
        Check(*view, 2, QString(), 1);
        view->ContinuousBox()->setChecked(true);
        QSignalSpy finished(view.get(), &TBenchView::Finished);
        QVERIFY(view->StartClick());
        QVERIFY(finished.wait(10000));
        QStringList calls = Calls().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(calls.size(), 2);
        // The two run at once: whichever noted itself first, the one with --update first here.
        if (!calls[0].contains(QStringLiteral("--update")))
            calls.swapItemsAt(0, 1);
        QVERIFY(calls[0].startsWith(QStringLiteral("provision --type KMB-RG --choices ")));
        QVERIFY(calls[0].contains(QStringLiteral(" --events --update --loop --adapter kmvw0=KMB-RG:rev.C")));
        QVERIFY(!calls[0].contains(QStringLiteral("kmvw2")));
        QVERIFY(calls[1].endsWith(QStringLiteral("--events --loop --adapter kmvw2=KMB-RG")));
        QVERIFY(calls[1].contains(QStringLiteral("--record ") + Path(QStringLiteral("record.jsonl"))));
        // Nothing to write: an empty choices file of the view's own.
        const QString choices = calls[0].section(QStringLiteral("--choices "), 1).section(QLatin1Char(' '), 0, 0);
        QFile none(choices);
        QCOMPARE(none.size(), 0);

        QCOMPARE(view->Rows().size(), size_t(2));
        const TBenchRow& first = *view->Rows()[0];
        QCOMPARE(first.Adapter(), QStringLiteral("kmvw0"));
        QCOMPARE(first.Done(), 1);
        QCOMPARE(first.Serial(), QStringLiteral("VRNA1"));
        QVERIFY(first.Details().contains(QStringLiteral("kmctl: kmvw0: a note of the bench")));
        // Each script printed both cables' lines: each row took only its own run's.
        const TBenchRow& second = *view->Rows()[1];
        QCOMPARE(second.Adapter(), QStringLiteral("kmvw2"));
        QCOMPARE(second.Done(), 0);
        QCOMPARE(second.Failed(), 1);
        QTreeWidgetItem* item = view->RowList()->topLevelItem(1);
        QCOMPARE(item->text(TBenchView::ColState), QStringLiteral("ошибка: no answer"));
        QCOMPARE(item->text(TBenchView::ColSerial), QStringLiteral("VRNC1"));
        QCOMPARE(item->text(TBenchView::ColTime), QStringLiteral("95 с"));
        QCOMPARE(view->RowList()->topLevelItem(0)->text(TBenchView::ColCount), QStringLiteral("1"));
        // 1 done in the 95 s from the first start to the last end.
        QCOMPARE(view->SummaryText(), QStringLiteral("Готово: 1, с ошибкой: 1, в час: 38"));
        QVERIFY(view->StatusLabel()->text().contains(QStringLiteral("окончена")));

        // The report as kmctl record prints it, secrets masked as they came.
        QVERIFY(view->SaveReport(Path(QStringLiteral("r.csv"))));
        QFile csv(Path(QStringLiteral("r.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray csvBytes = csv.readAll();
        QVERIFY(csvBytes.contains("VRNA1") && csvBytes.contains("VRNC1"));
        QVERIFY(view->SaveReport(Path(QStringLiteral("r.html"))));
        QFile html(Path(QStringLiteral("r.html")));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QByteArray htmlBytes = html.readAll();
        QVERIFY(htmlBytes.startsWith("<!DOCTYPE html>"));
        QVERIFY(htmlBytes.contains("no answer"));
        QVERIFY(!htmlBytes.contains("Sekret-Pass") && !csvBytes.contains("Sekret-Pass"));
    }

    // A cable that never got a word from its worker says why; the bench's own end is told in words.
    void aCableThatNeverStartedSaysWhy_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("row1");
        QTest::addColumn<QString>("said");
        QTest::newRow("ended") << "1"
                               << "остановлено: somewhere: a line of no cable"
                               << "Работа окончена, адаптеры возвращены.";
        QTest::newRow("refused") << "2"
                                 << "остановлено: somewhere: a line of no cable"
                                 << "Работа не начата: somewhere: a line of no cable";
        QTest::newRow("crashed") << "7"
                                 << "остановлено: somewhere: a line of no cable"
                                 << "kmctl завершился аварийно; адаптеры, которые он не вернул, вернёт следующий "
                                    "запуск (или kmctl restore).";
    }
    void aCableThatNeverStartedSaysWhy()
    {
        QFETCH(QString, status);
        QFETCH(QString, row1);
        QFETCH(QString, said);
        WriteFile(QStringLiteral("status"), status.toLatin1());
        auto view = View();
        Check(*view, 0);
        Check(*view, 1);
        QSignalSpy finished(view.get(), &TBenchView::Finished);
        QVERIFY(view->StartClick());
        QVERIFY(finished.wait(10000));
        QCOMPARE(view->Rows()[0]->StateText(), QStringLiteral("остановлено: kmctl: kmvw0: a note of the bench"));
        QCOMPARE(view->Rows()[1]->StateText(), row1);
        QCOMPARE(view->StatusLabel()->text(), said);
    }

    void closeWhileRunningAsksThenStopsAndWaits()
    {
        WriteFile(QStringLiteral("hang"), "");
        WriteFile(QStringLiteral("out"),
                  BenchEvents::StepStarted(QStringLiteral("kmvw1"), QStringLiteral("update")) + '\n');
        auto view = View();
        Check(*view, 1);
        view->show();
        QVERIFY(view->StartClick());
        QTRY_COMPARE_WITH_TIMEOUT(view->Rows()[0]->Now(), TBenchRow::State::Updating, 10000);
        // Declined: the work goes on.
        dialogs.answers = {false};
        QVERIFY(!view->close());
        QCOMPARE(dialogs.warnings, 1);
        QVERIFY(view->Running() && view->isVisible());
        QVERIFY(!Calls().contains(QStringLiteral("TERM")));
        // Taken: every cable's work is told to end, the window closes once it has.
        dialogs.answers = {true};
        view->close();
        QCOMPARE(dialogs.warnings, 2);
        QTRY_VERIFY_WITH_TIMEOUT(Calls().contains(QStringLiteral("TERM")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), 10000);
        QVERIFY(!view->Running());
        QCOMPARE(view->Rows()[0]->Now(), TBenchRow::State::Stopped);
        QFile::remove(Path(QStringLiteral("hang")));
    }

    // The pages' choices become the bench's choices file: written privately, in a folder of its own, and it
    // replays into the record the pages left.
    void thePagesChoicesAreTheFileTheBenchRunsWith()
    {
        auto view = View();
        const TDevice device = PagesDevice(kPagesChoices);
        view->pageChoices = [&device] { return TBenchView::PageChoices{QStringLiteral("KMB-RG"), device}; };
        Check(*view, 0);
        Check(*view, 1, QString(), 1);
        view->PagesRadio()->setChecked(true);
        QSignalSpy finished(view.get(), &TBenchView::Finished);
        QVERIFY(view->StartClick());
        QVERIFY(finished.wait(10000));
        const QStringList calls = Calls().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(calls.size(), 2);
        const QString path = calls[0].section(QStringLiteral("--choices "), 1).section(QLatin1Char(' '), 0, 0);
        QCOMPARE(calls[1].section(QStringLiteral("--choices "), 1).section(QLatin1Char(' '), 0, 0), path);
        QVERIFY(!path.startsWith(dir->path()));
        struct stat file = {};
        struct stat folder = {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &file), 0);
        QVERIFY(S_ISREG(file.st_mode));
        QCOMPARE(file.st_mode & 07777, mode_t(0600));
        QCOMPARE(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 077, mode_t(0));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QCOMPARE(text, ChoicesFile::FromDevice(device, QStringLiteral("KMB-RG"), path).text);
        // The secrets too, as the pages hold them.
        QVERIFY(text.contains(QStringLiteral("\nPppoePass= s3cret \n")));
        QVERIFY(text.contains(QStringLiteral("\nPhonePass1=sip#1=2\n")));
        QVERIFY(text.contains(QStringLiteral("\nWifiKey=wifi key 123\n")));
        // Replayed on the same terminal, the pages' record.
        TDevice replayed = PagesDevice("");
        const ChoicesFile back = ChoicesFile::Read(path);
        QVERIFY(back.ApplyTo(replayed, QStringLiteral("KMB-RG")).Ok());
        QCOMPARE(replayed.PppoePass, device.PppoePass);
        QCOMPARE(replayed.LanRole, device.LanRole);
        QCOMPARE(replayed.PhonePass, device.PhonePass);
        QCOMPARE(replayed.TorrentPortMax, device.TorrentPortMax);
        QCOMPARE(replayed.WifiKey, device.WifiKey);
    }

    // Pages' choices that cannot be taken start nothing, and say why.
    void pagesChoicesThatCannotBeTakenStartNothing_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("cableType");
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pages not walked through") << false << QString() << QString() << "пройдите в мастере";
        QTest::newRow("a cable of another type") << true << "KMB-RG:rev.C" << QString() << "выбран тип KMB-RG:rev.C";
        QTest::newRow("a line end in the login") << true << QString() << "login"
                                                 << "PppoeLogin: управляющий символ";
        QTest::newRow("a used telephone without its domain")
            << true << QString() << "domain"
            << "для используемого телефонного порта не заданы: SipDomain";
        QTest::newRow("a port pair reversed") << true << QString() << "ports"
                                              << "max меньше min";
    }
    void pagesChoicesThatCannotBeTakenStartNothing()
    {
        QFETCH(bool, given);
        QFETCH(QString, cableType);
        QFETCH(QString, spoil);
        QFETCH(QString, reason);
        auto view = View();
        TDevice device = PagesDevice(kPagesChoices);
        if (spoil == QLatin1String("login"))
            device.PppoeLogin = QStringLiteral("user\nWifiOn=0");
        else if (spoil == QLatin1String("domain"))
            device.SipDomain.clear();
        else if (spoil == QLatin1String("ports"))
            device.TorrentPortMax = QStringLiteral("100");
        view->pageChoices = [&] {
            return given ? std::optional(TBenchView::PageChoices{QStringLiteral("KMB-RG"), device}) : std::nullopt;
        };
        Check(*view, 0, cableType);
        view->PagesRadio()->setChecked(true);
        QVERIFY(!view->StartClick());
        const QString problems = view->findChild<QLabel*>(QStringLiteral("LChoicesProblems"))->text();
        QVERIFY2(problems.contains(reason), qPrintable(problems));
        QVERIFY(view->StatusLabel()->text().contains(QStringLiteral("Работа не начата")));
        QTest::qWait(100);
        QCOMPARE(Calls(), QString());
    }

    // From the main window: the session's choices once its pages were walked up to the summary, not before.
    void theWindowGivesTheSessionsChoices()
    {
        Session session;
        TMDialog window(session, &dialogs);
        window.FormCreate();
        session.DevType = QStringLiteral("KMB-RG");
        session.EnsureDevice() = PagesDevice(kPagesChoices);
        auto* item = window.findChild<QAction*>(QStringLiteral("NBench"));
        QVERIFY(item);
        item->trigger();
        auto* view = window.findChild<TBenchView*>();
        QVERIFY(view && view->pageChoices && view->openPages);
        auto* state = view->findChild<QLabel*>(QStringLiteral("LPagesState"));
        // Shown from the start page: nothing given yet, and the view says so.
        QVERIFY2(state->text().startsWith(QStringLiteral("ещё не заданы")), qPrintable(state->text()));
        session.CurPage = Pages::P2p;
        QVERIFY(!view->pageChoices());
        // Off to the pages: the option is the one taken, and the window comes forward.
        view->findChild<QPushButton*>(QStringLiteral("BtnPages"))->click();
        QVERIFY(view->PagesRadio()->isChecked());
        session.CurPage = Pages::Summary;
        view->RefreshPageChoices();
        QCOMPARE(state->text(), QStringLiteral("заданы для KMB-RG"));
        const auto taken = view->pageChoices();
        QVERIFY(taken);
        QCOMPARE(taken->type, QStringLiteral("KMB-RG"));
        QCOMPARE(taken->device.PppoePass, QStringLiteral(" s3cret "));
        session.Device.reset();
        QVERIFY(!view->pageChoices());
        view->close();
    }

    // The main window's close waits for the bench: asked once, the cables' work ended, then both close.
    void closingTheWindowEndsTheBenchFirst()
    {
        WriteFile(QStringLiteral("hang"), "");
        Session session;
        TMDialog window(session, &dialogs);
        window.FormCreate();
        window.show();
        auto* item = window.findChild<QAction*>(QStringLiteral("NBench"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Несколько терминалов…"));
        item->trigger();
        auto* view = window.findChild<TBenchView*>();
        QVERIFY(view && view->isVisible());
        view->SetAdapterSource(std::make_unique<Adapters>());
        view->SetKmctl(Path(QStringLiteral("kmctl")));
        view->isRoot = [] { return true; };
        Check(*view, 2);
        QVERIFY(view->StartClick());
        QTRY_VERIFY_WITH_TIMEOUT(!Calls().isEmpty(), 10000);
        dialogs.answers = {true};
        QVERIFY(!window.close());
        QCOMPARE(dialogs.warnings, 1);
        QTRY_VERIFY_WITH_TIMEOUT(Calls().contains(QStringLiteral("TERM")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
        QVERIFY(!view->Running());
        QFile::remove(Path(QStringLiteral("hang")));
    }
};

QTEST_MAIN(BenchViewTest)
#include "BenchViewTest.moc"
