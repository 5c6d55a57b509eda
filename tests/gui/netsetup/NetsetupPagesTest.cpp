#include "FakeEcho.h"
#include "NetnsPair.h"
#include "ProcessRun.h"
#include "SignalProcess.h"
#include "platform/RealClock.h"
#include "RecordingDialogs.h"
#include "gui/pages/adapter/TFPage3.h"
#include "gui/pages/adapter/TFPage4.h"
#include "gui/TMDialog.h"
#include "gui/GuiDialogs.h"
#include "UnansweredModal.h"
#include "XvfbDisplay.h"
#include "core/netsetup/AdapterConfigurator.h"
#include "core/netsetup/AdapterSetup.h"
#include "core/netsetup/DiscoveredAdapter.h"
#include "platform/NetPlatform.h"
#include "core/session/Session.h"
#include "core/session/StartPageLogic.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <functional>
#include <utility>

namespace {

// Returns whatever the list holds at the time of the call, so a test can alter it between two
// visits to page 3 and the page sees the adapter as changed.
class FixedSource : public AdapterSource
{
public:
    QList<DiscoveredAdapter> adapters;
    bool Discover(QList<DiscoveredAdapter>& out) override
    {
        out = adapters;
        return true;
    }
};

class RecordingConfigurator : public AdapterConfigurator
{
public:
    std::function<void()> duringFirstCommand; // what the user does while the first command runs
    QString addressFailure;                   // what the address command says when it fails
    QStringList* calls;
    explicit RecordingConfigurator(QStringList* c)
        : calls(c)
    {
    }
    Result SetAddress(const SIfcInfo& a, const QString& ip, const QString&, const QString&) override
    {
        *calls << QStringLiteral("address %1 %2").arg(a.AdapterName, ip);
        if (duringFirstCommand)
            std::exchange(duringFirstCommand, nullptr)();
        return addressFailure.isEmpty() ? Result::Ok : Result::Failed;
    }
    QString restoreFailure; // what the restore of an address says when it fails
    QString LastFailure() const override { return restoreFailure.isEmpty() ? addressFailure : restoreFailure; }
    Result SetDns(const SIfcInfo& a, const QString& dns) override
    {
        *calls << QStringLiteral("dns %1 %2").arg(a.AdapterName, dns);
        return Result::Ok;
    }
    std::function<void(const SIfcInfo&)> restored; // what the PC shows once an adapter's address is back
    Result RestoreAddress(const SIfcInfo& a) override
    {
        *calls << QStringLiteral("restore address %1 %2").arg(a.AdapterName, a.IpAddress);
        if (restored)
            restored(a);
        return restoreFailure.isEmpty() ? Result::Ok : Result::Failed;
    }
    Result RestoreDns(const SIfcInfo& a) override
    {
        *calls << QStringLiteral("restore dns %1 %2").arg(a.AdapterName, a.Dns);
        return Result::Ok;
    }
    QString DnsCommandText(const SIfcInfo&, const QString&) override { return QString(); }
    QString RestoreDnsCommandText(const SIfcInfo&) override { return QString(); }
};

// The first request meets a SIGTERM when `terminate` is set.
std::unique_ptr<FakeEcho> ScriptedEcho(EchoClient::Echo answer, bool terminate)
{
    auto echo = std::make_unique<FakeEcho>(answer);
    if (terminate)
        echo->beforeSend = [](int request) {
            if (request == 0) {
                std::raise(SIGTERM);
                QCoreApplication::processEvents();
            }
        };
    return echo;
}

// Mask, gateway and DNS are the same for every adapter made here; index, names and address tell
// them apart. The tests look for these values again when they check what was shown and restored.
DiscoveredAdapter Wired(quint32 index, const QString& name, const QString& description, const QString& ip)
{
    DiscoveredAdapter a;
    a.Index = index;
    a.SystemName = name;
    a.Description = description;
    a.Ethernet = true;
    a.IpAddress = ip;
    a.IpMask = QStringLiteral("255.255.255.0");
    a.Gateway = QStringLiteral("10.0.0.1");
    a.ConnectionName = QStringLiteral("LAN ") + name;
    a.Dns = QStringLiteral("10.0.0.53");
    return a;
}

// The logic object is gone when this returns, while the chosen type stays in the session.
void SelectKmbRg(Session& session)
{
    StartPageLogic logic(session, nullptr);
    logic.SelectType(QStringLiteral("KMB-RG"));
}

// Picks the PC's end of the virtual cable on page 3 as the user would (a double click); false when the
// page does not list it.
bool ChooseTheCable(TMDialog& window, const QString& cable = QString::fromLatin1(NetnsPair::PcIf))
{
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("Device"));
    const auto rows = tree->findItems(cable, Qt::MatchExactly, 1);
    if (rows.isEmpty())
        return false;
    tree->setCurrentItem(rows.first());
    static_cast<TFPage3*>(window.Page(3))->DeviceDblClick();
    return true;
}

// The boxes shown, on one line.
QString BoxesLine(const RecordingDialogs& dialogs)
{
    // A box may hold several lines of text. With the newlines turned into spaces the whole report
    // stays on the one line that starts with "boxes".
    return dialogs.boxes.join(QStringLiteral(" / ")).replace(QLatin1Char('\n'), u' ');
}

// The wizard in the PC namespace: pages 3 and 4 with the real adapter code, then the event loop until
// a signal ends it.
int WizardChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramTimeScale(0.01);
    QFile resolver(QStringLiteral("/etc/resolv.conf"));
    if (!resolver.open(QIODevice::ReadOnly) || resolver.readAll() != NetnsPair::ResolverText) {
        std::printf("not in a test namespace\n");
        return 5;
    }
    Session session;
    RecordingDialogs dialogs;
    TMDialog window(session, &dialogs);
    SelectKmbRg(session);
    window.show();
    window.FMainPage1BtnConfigClick();
    window.GoToPage(3, false);
    if (!ChooseTheCable(window))
        return 4;
    window.BtnNextClick();
    const auto label = [&](const char* name) { return window.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    std::printf("changed %s\n", qPrintable(label("MainResLabel")));
    std::fflush(stdout);
    // What the user does after the change: the signal ends the program, or the window is closed
    // after going back.
    const QByteArray path = qgetenv("KM_WIZARD_PATH");
    if (path == "back-back") {
        window.BtnReturnClick();
        window.BtnReturnClick();
        std::printf("page %d list %d\n", session.CurPage, int(bool(session.AdapterList)));
    } else if (path == "choose-again") {
        window.BtnReturnClick();
        if (!ChooseTheCable(window))
            return 4;
        const auto edit = [&](const char* name) {
            return window.findChild<QLineEdit*>(QString::fromLatin1(name))->text();
        };
        std::printf("shown %s %s %s %s\n", qPrintable(edit("EIP")), qPrintable(edit("EMask")), qPrintable(edit("EGw")),
                    qPrintable(edit("EDNS")));
        window.BtnNextClick();
        std::printf("changed again %s\n", qPrintable(label("MainResLabel")));
    } else if (path == "kept-menu") {
        // A configuration written through the cable: the farewell page, then the menu item, answered
        // KM_WIZARD_ANSWER.
        session.ConfigSaved = true;
        window.GoToPage(15, false);
        const auto kept = [&] { return label("KeptText").replace(QLatin1Char('\n'), u' '); };
        std::printf("kept %s\n", qPrintable(kept()));
        dialogs.answer = qgetenv("KM_WIZARD_ANSWER") == "yes";
        window.findChild<QAction*>(QStringLiteral("NKept"))->trigger();
        std::printf("then %s\n", qPrintable(kept()));
        std::printf("boxes %s\n", qPrintable(BoxesLine(dialogs)));
    } else if (path == "box") {
        // A real box open when the display goes: it is the test's own to end, by ending the display.
        UnansweredModal::Expect();
        QTimer::singleShot(0, [] {
            std::printf("box shown\n");
            std::fflush(stdout);
        });
        GuiDialogs boxes(&window);
        boxes.Message(QStringLiteral("Ошибка подключения"), QStringLiteral("Не удалось загрузить страницу"),
                      DialogSink::Icon::Error);
        std::printf("box closed\n");
        std::fflush(stdout);
        app.exec();
        return 0;
    }
    std::fflush(stdout);
    if (!path.isEmpty()) {
        window.close();
        std::printf("exited %s\n", qPrintable(label("MainResLabel")));
        std::fflush(stdout);
        return 0;
    }
    app.exec();
    std::printf("exited %s\n", qPrintable(window.findChild<QLabel*>(QStringLiteral("MainResLabel"))->text()));
    std::fflush(stdout);
    return 0;
}

// The wizard in a PC namespace with two cables: page 4 for the cable KM_WIZARD_CABLE, the question about
// another adapter answered KM_WIZARD_ANSWER; prints what page 4 shows and every box, then closes.
int WizardSecondCableChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramTimeScale(0.01);
    Session session;
    RecordingDialogs dialogs;
    dialogs.answer = qgetenv("KM_WIZARD_ANSWER") == "yes";
    TMDialog window(session, &dialogs);
    if (!window.FormCreate())
        return 3;
    SelectKmbRg(session);
    window.show();
    window.FMainPage1BtnConfigClick();
    window.GoToPage(3, false);
    if (!ChooseTheCable(window, QString::fromLocal8Bit(qgetenv("KM_WIZARD_CABLE"))))
        return 4;
    window.BtnNextClick();
    const auto label = [&](const char* name) { return window.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    std::printf("page %d next %d\n", session.CurPage, int(window.NextButton()->isVisible()));
    std::printf("changed %s\n", qPrintable(label("MainResLabel")));
    std::printf("reason %s\n", qPrintable(label("ReasonLabel").replace(QLatin1Char('\n'), u' ')));
    std::printf("boxes %s\n", qPrintable(BoxesLine(dialogs)));
    std::fflush(stdout);
    window.close();
    std::printf("exited %s\n", qPrintable(label("MainResLabel")));
    return 0;
}

// The wizard starting in the PC namespace after a run was killed: it asks, restores, and tells.
int WizardStartupChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramTimeScale(0.01);
    Session session;
    RecordingDialogs dialogs;
    TMDialog window(session, &dialogs);
    // The question about the earlier run and the restore both take place within FormCreate(), so
    // no click is needed: the boxes and the label are read right after it. Status 3 means that the
    // window was not created.
    if (!window.FormCreate())
        return 3;
    std::printf("boxes %s\n", qPrintable(BoxesLine(dialogs)));
    std::printf("restored %s\n", qPrintable(window.findChild<QLabel*>(QStringLiteral("MainResLabel"))->text()));
    std::fflush(stdout);
    return 0;
}

// The wizard as a desktop user in the PC namespace, with the real adapter and terminal code. Road
// "configure": pages 3 and 4 for the cable, as far as the wizard lets a normal user go. Road "update":
// straight to the identification, the PC already in the terminal's subnet. Prints the page reached, the
// terminal found and every box shown.
int WizardAsUserChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramTimeScale(0.01);
    Session session;
    RecordingDialogs dialogs;
    TMDialog window(session, &dialogs);
    if (!window.FormCreate())
        return 3;
    SelectKmbRg(session);
    window.show();
    // A missing or different value takes the update road, which goes straight to the
    // identification and touches no adapter.
    if (qgetenv("KM_WIZARD_PATH") == "configure") {
        window.FMainPage1BtnConfigClick();
        window.GoToPage(3, false);
        if (!ChooseTheCable(window))
            return 4;
        window.BtnNextClick();
    } else {
        window.FMainPage1BtnUpdateClick();
    }
    // The results are printed whether the wizard went on or refused, and the status is 0 in both
    // cases, so the test has to judge by the text. The session has no device until one is set,
    // hence "none".
    std::printf("page %d\n", session.CurPage);
    std::printf("terminal %s\n", session.Device ? qPrintable(session.Device->Name) : "none");
    std::printf("boxes %s\n", qPrintable(BoxesLine(dialogs)));
    std::fflush(stdout);
    return 0;
}

} // namespace

class NetsetupPagesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Session> session;
    RecordingDialogs dialogs;
    std::unique_ptr<TMDialog> window;
    QStringList calls;
    FixedSource* source = nullptr; // owned by page 3
    RecordingConfigurator* config = nullptr; // owned by page 4
    QString addressFailure;        // the next Start's address command fails saying this

    // Returns null when the window has no such widget, and the callers use the result without
    // asking, so a renamed widget ends the run with a crash and not with a failed check.
    template <typename T> T* Find(const char* name) { return window->findChild<T*>(QString::fromLatin1(name)); }

    void Start(EchoClient::Echo echo, bool terminate = false, std::function<void()> duringFirstCommand = {},
               const QString& terminal = QString())
    {
        auto fixed = std::make_unique<FixedSource>();
        source = fixed.get();
        DiscoveredAdapter wifi =
            Wired(1, QStringLiteral("{W}"), QStringLiteral("Intel Wireless 4965"), QStringLiteral("10.1.1.1"));
        fixed->adapters = {
            wifi,
            Wired(2, QStringLiteral("{A}"), QStringLiteral("Realtek GBE - Packet Scheduler Miniport"),
                  QStringLiteral("10.0.0.5")),
            Wired(3, QStringLiteral("{B}"), QStringLiteral("Intel PRO/1000"), QStringLiteral("10.0.0.6"))};
        static_cast<TFPage3*>(window->Page(3))->SetAdapterSource(std::move(fixed));
        auto configurator = std::make_unique<RecordingConfigurator>(&calls);
        config = configurator.get();
        configurator->duringFirstCommand = std::move(duringFirstCommand);
        configurator->addressFailure = addressFailure;
        static_cast<TFPage4*>(window->Page(4))
            ->SetServices(std::move(configurator), ScriptedEcho(echo, terminate));
        SelectKmbRg(*session);
        if (!terminal.isEmpty()) {
            StartPageLogic logic(*session, nullptr);
            logic.SelectType(QStringLiteral("KMB-RG"));
            logic.EnableEditing();
            logic.SetDevAddr(terminal);
        }
        window->show();
        window->FMainPage1BtnConfigClick();
        window->GoToPage(2, false);
        QTest::mouseClick(Find<QPushButton>("Btn"), Qt::LeftButton);
    }

    // The row counts what the page lists, not what the source holds. As the wireless card is left
    // out, row 0 is {A}, which is number 1 in the source, and row 1 is {B}, number 2 there.
    void ChooseRow(int row)
    {
        auto* tree = Find<QTreeWidget>("Device");
        tree->setCurrentItem(tree->topLevelItem(row));
        Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(row), 1);
    }

private Q_SLOTS:
    void init()
    {
        session = std::make_unique<Session>(Settings());
        dialogs.boxes.clear();
        calls.clear();
        // Start() copies this text into the configurator, so a test that wants the address command
        // to fail must set it before calling Start().
        addressFailure.clear();
        window = std::make_unique<TMDialog>(*session, &dialogs);
    }
    // The window goes while the session and the list of calls it uses still exist. Left alive, it
    // would lose its session when the next init() replaces that first.
    void cleanup() { window.reset(); }

    // A start-up restore that cannot run: the box names the adapter and the reason and says what the user
    // can do; the record stays. The adapter list is only read, and the adapter is on no PC.
    void aFailedStartUpRestoreNamesTheAdapterAndTheReason()
    {
        class OneRecord : public RestoreStore
        {
        public:
            explicit OneRecord(const QString& adapter)
            {
                RestoreRecord r;
                r.saved.AdapterName = adapter;
                r.saved.IpAddress = QStringLiteral("10.0.0.5");
                r.backend = QStringLiteral("iproute2");
                r.pid = 1;
                r.time = QDateTime::currentDateTimeUtc();
                records << r;
            }
            bool Save(RestoreRecord&, QString*) override { return true; }
            void Remove(const QString&) override { records.clear(); }
            QList<RestoreRecord> List() override { return records; }
            bool OwnerRunning(const RestoreRecord&) override { return false; }
            QList<RestoreRecord> records;
        };
        const QString adapter = QStringLiteral("kmgone%1").arg(QCoreApplication::applicationPid() % 100000);
        auto store = std::make_unique<OneRecord>(adapter);
        OneRecord* kept = store.get();
        static_cast<TFPage4*>(window->Page(4))->SetRestoreStore(std::move(store));
        QVERIFY(window->FormCreate());
        QCOMPARE(dialogs.boxes.size(), 1);
        const QString box = dialogs.boxes[0];
        QVERIFY2(box.startsWith(QStringLiteral("Восстановление настроек: Не удалось восстановить настройки сетевой "
                                               "карты %1: этой сетевой карты сейчас нет на компьютере.\n")
                                    .arg(adapter)),
                 qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("Подключите эту сетевую карту и запустите мастер снова")), qPrintable(box));
        QVERIFY2(box.endsWith(QStringLiteral("kmctl restore --adapter ") + adapter), qPrintable(box));
        QCOMPARE(kept->records.size(), 1);
    }

    void adapterPageListsWiredAdaptersAndShowsTheChosenOne()
    {
        Start(EchoClient::Echo::Reply);
        QCOMPARE(session->CurPage, 3);
        auto* tree = Find<QTreeWidget>("Device");
        QCOMPARE(tree->topLevelItemCount(), 2);
        // The page cuts off what Windows adds to the description: "Realtek GBE - Packet Scheduler
        // Miniport" is listed as "Realtek GBE".
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("Realtek GBE"));
        QCOMPARE(tree->topLevelItem(1)->text(1), QStringLiteral("Intel PRO/1000"));
        // Next stays hidden until an adapter has been chosen, so page 4 cannot be reached without
        // one.
        QVERIFY(!window->NextButton()->isVisible());
        ChooseRow(1);
        QCOMPARE(Find<QLineEdit>("EIP")->text(), QStringLiteral("10.0.0.6"));
        QCOMPARE(Find<QLineEdit>("EMask")->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(Find<QLineEdit>("EGw")->text(), QStringLiteral("10.0.0.1"));
        QCOMPARE(Find<QLineEdit>("EDNS")->text(), QStringLiteral("10.0.0.53"));
        QCOMPARE(Find<QGroupBox>("GBSettings")->title(), QStringLiteral("Текущие сетевые параметры Intel PRO/1000"));
        QVERIFY(window->NextButton()->isVisible());
        QVERIFY(session->AdapterList->at(1)->Selected);
        QVERIFY(!session->AdapterList->at(0)->Selected);
    }

    // One click picks an adapter and shows its settings; Enter takes it, as Next does.
    void aClickShowsTheAdapterAndEnterTakesIt()
    {
        Start(EchoClient::Echo::Reply);
        auto* tree = Find<QTreeWidget>("Device");
        // The rectangle of a row is given in the coordinates of the viewport, so the click has to
        // go there and not to the tree itself.
        const QRect row = tree->visualItemRect(tree->topLevelItem(1));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(Find<QLineEdit>("EIP")->text(), QStringLiteral("10.0.0.6"));
        QVERIFY(window->NextButton()->isVisible());
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(session->CurPage, 4);
        QCOMPARE(calls.value(0), QStringLiteral("address {B} 192.168.1.2"));
    }

    void backFromTheAdapterPageReleasesTheList()
    {
        Start(EchoClient::Echo::Reply);
        ChooseRow(0);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 2);
        // Leaving backwards without a change drops the adapter list and empties the page: the box
        // title loses the adapter's name, and the fields and the rows are gone.
        QVERIFY(!session->AdapterList);
        QCOMPARE(Find<QGroupBox>("GBSettings")->title(), QStringLiteral("Сетевые параметры"));
        QVERIFY(Find<QLineEdit>("EDNS")->text().isEmpty());
        QCOMPARE(Find<QTreeWidget>("Device")->topLevelItemCount(), 0);
    }

    void changeThenCloseRestores()
    {
        Start(EchoClient::Echo::Reply);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 4);
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Изменены (KMB-RG)"));
        QCOMPARE(Find<QLabel>("DnsResLabel")->text(), QStringLiteral("Изменены (KMB-RG)"));
        // The PC gets an address in the terminal's subnet and the terminal itself as its DNS
        // server, with the address set before the DNS.
        QCOMPARE(calls,
                 (QStringList{QStringLiteral("address {A} 192.168.1.2"), QStringLiteral("dns {A} 192.168.1.1")}));
        QVERIFY(window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        // Emptied here, the list holds just what the close does: the address and DNS that {A} had
        // before, in the same order as the change.
        calls.clear();
        window->close();
        QCOMPARE(calls, (QStringList{QStringLiteral("restore address {A} 10.0.0.5"),
                                     QStringLiteral("restore dns {A} 10.0.0.53")}));
        QCOMPARE(window->Page(4)->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Восстановление настроек вашей карты"));
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Восстановлены"));
        QCOMPARE(Find<QLabel>("DnsResLabel")->text(), QStringLiteral("Восстановлены"));
        // The window is closed by now, so isVisible() would be false for any page. isVisibleTo()
        // tells that page 4 is the one in front, where the restore shows its results.
        QVERIFY(window->Page(4)->isVisibleTo(window.get()));
        QVERIFY(!session->AdapterList);
    }

    // The loopback demo: the terminal is a simulator on 127.0.0.x and the adapter chosen is a real one.
    void loopbackTerminalMovesNoAdapterAndLeadsToPage5()
    {
        // The terminal is scripted not to answer, which for an ordinary address leaves Back as the
        // only way on. For a loopback address Next must appear all the same, with no command given
        // either now or at the close.
        Start(EchoClient::Echo::Miss, false, {}, QStringLiteral("127.0.0.13"));
        QCOMPARE(session->my_ip_addr, QStringLiteral("127.0.0.1"));
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 4);
        QVERIFY(calls.isEmpty());
        QVERIFY(!session->AdapterChanged);
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), AdapterSetup::LoopbackText());
        QVERIFY(window->NextButton()->isVisible());
        window->close();
        QVERIFY(calls.isEmpty());
    }

    void unreachableTerminalOffersOnlyBack()
    {
        Start(EchoClient::Echo::Miss);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        // The commands themselves succeed here; both labels show an error because the terminal
        // does not answer afterwards.
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Ошибка"));
        QCOMPARE(Find<QLabel>("DnsResLabel")->text(), QStringLiteral("Ошибка"));
        QVERIFY(!window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        // Back to page 3 keeps the list and appends a second set.
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 3);
        // The two adapters kept from the first visit and the two read again make 4.
        QCOMPARE(session->AdapterList->size(), 4);
    }

    // Page 4 says why beneath its results: the command's own words, and a terminal that does not answer.
    void aFailedChangeSaysWhyBeneathItsResults()
    {
        // The address command fails and the terminal is silent as well. The main label reports the
        // failed command, not the plain error of a missing answer, and the reason beneath gives
        // both causes, one to a line.
        addressFailure = QStringLiteral("RTNETLINK answers: Operation not permitted");
        Start(EchoClient::Echo::Miss);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Сбой изменения настроек"));
        QCOMPARE(Find<QLabel>("DnsResLabel")->text(), QStringLiteral("Ошибка"));
        auto* reason = Find<QLabel>("ReasonLabel");
        QVERIFY(reason->isVisibleTo(window.get()));
        QCOMPARE(reason->text(), QStringLiteral("Адрес сетевой карты не изменён: RTNETLINK answers: Operation not "
                                                "permitted\nТерминал 192.168.1.1 не отвечает"));
    }

    // The adapter as the system reports it after the change.
    void ReportChanged(int index)
    {
        // The index is that of the source, where the wireless card counts: 1 is {A}, the page's
        // row 0. Without this step the source would go on reporting the old address, and a page
        // that forgot the settings from before would pass unnoticed.
        DiscoveredAdapter& a = source->adapters[index];
        a.IpAddress = session->my_ip_addr;
        a.IpMask = session->my_mask;
        a.Gateway = session->DevAddr;
        a.Dns = session->my_dns;
        a.DhcpEnabled = false;
    }

    void backPastTheAdapterPageAfterAChangeStillRestoresAtClose()
    {
        Start(EchoClient::Echo::Reply);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 4);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 2);
        // The adapter list is gone at this point, so what the close puts back must come from a
        // copy that outlives the list.
        QVERIFY(!session->AdapterList);
        calls.clear();
        window->close();
        QCOMPARE(calls, (QStringList{QStringLiteral("restore address {A} 10.0.0.5"),
                                     QStringLiteral("restore dns {A} 10.0.0.53")}));
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Восстановлены"));
    }

    void theSameAdapterChosenAgainShowsAndRestoresItsSettingsFromBefore()
    {
        Start(EchoClient::Echo::Reply);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        ReportChanged(1);
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 3);
        ChooseRow(0);
        QCOMPARE(Find<QLineEdit>("EIP")->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(Find<QLineEdit>("EGw")->text(), QStringLiteral("10.0.0.1"));
        QCOMPARE(Find<QLineEdit>("EDNS")->text(), QStringLiteral("10.0.0.53"));
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Изменены (KMB-RG)"));
        calls.clear();
        window->close();
        QCOMPARE(calls, (QStringList{QStringLiteral("restore address {A} 10.0.0.5"),
                                     QStringLiteral("restore dns {A} 10.0.0.53")}));
    }

    void anotherAdapterChosenAfterAChangeGetsTheFirstOneRestoredFirst()
    {
        Start(EchoClient::Echo::Reply);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        ReportChanged(1);
        // The first adapter's restore takes it out of the terminal's subnet again, as the PC then lists it.
        config->restored = [this](const SIfcInfo& a) {
            if (a.AdapterName == QStringLiteral("{A}"))
                source->adapters[1].IpAddress = a.IpAddress;
        };
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        ChooseRow(1);
        calls.clear();
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(calls, (QStringList{QStringLiteral("restore address {A} 10.0.0.5"),
                                     QStringLiteral("restore dns {A} 10.0.0.53"),
                                     QStringLiteral("address {B} 192.168.1.2"), QStringLiteral("dns {B} 192.168.1.1")}));
        QCOMPARE(window->Page(4)->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Статус изменения сетевых настроек на вашем компьютере:"));
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Изменены (KMB-RG)"));
        QVERIFY(window->NextButton()->isVisible());
        calls.clear();
        window->close();
        QCOMPARE(calls, (QStringList{QStringLiteral("restore address {B} 10.0.0.6"),
                                     QStringLiteral("restore dns {B} 10.0.0.53")}));
    }

    void configurationWrittenKeepsTheNewSettings()
    {
        Start(EchoClient::Echo::Reply);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        calls.clear();
        // Set by hand in place of a configuration written to the terminal. With it the close gives
        // no command, and the adapter keeps its new settings.
        session->ConfigSaved = true;
        window->close();
        QVERIFY(calls.isEmpty());
    }

    // A written configuration: the farewell page names the old settings and the way back; they are kept,
    // not restored by the next start, and the "Файл" menu puts them back on request.
    void theKeptSettingsAreShownAtTheEndAndComeBackFromTheMenu()
    {
        QTemporaryDir state;
        Start(EchoClient::Echo::Reply);
        auto* page4 = static_cast<TFPage4*>(window->Page(4));
        // The system's store, in a folder of this test's own.
        const QByteArray folder = qgetenv("KM_STATE_DIR");
        qputenv("KM_STATE_DIR", QFile::encodeName(state.path()));
        page4->SetRestoreStore(NetPlatform::CreateRestoreStore());
        qputenv("KM_STATE_DIR", folder);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Изменены (KMB-RG)"));
        session->ConfigSaved = true;
        window->GoToPage(15, false);
        // With the bench's line of the record beneath, as after a terminal of a batch.
        window->Record().writtenTo = QStringLiteral("/var/lib/autoupdatekmakmb/provision.jsonl");
        window->Page(15)->Enter(false);
        const QString farewell = Find<QLabel>("KeptText")->text();
        QVERIFY2(farewell.contains(QStringLiteral("Сетевая карта {A} оставлена с настройками для терминала")),
                 qPrintable(farewell));
        QVERIFY2(farewell.contains(QStringLiteral("адрес 10.0.0.5, маска 255.255.255.0, шлюз 10.0.0.1, DNS 10.0.0.53")),
                 qPrintable(farewell));
        QVERIFY2(farewell.contains(QStringLiteral("меню «Файл» → «Вернуть прежние настройки сетевой карты»")),
                 qPrintable(farewell));
        QVERIFY2(farewell.contains(QStringLiteral("kmctl restore --adapter {A}")), qPrintable(farewell));
        QVERIFY(Find<QLabel>("KeptText")->isVisible());
        // Every line is shown, beside the record's line of the bench.
        auto* keptLabel = Find<QLabel>("KeptText");
        QVERIFY2(keptLabel->height() >= keptLabel->heightForWidth(keptLabel->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(keptLabel->height()).arg(keptLabel->heightForWidth(keptLabel->width()))));
        QVERIFY(window->Page(15)->findChild<QLabel*>(QStringLiteral("RecordText"))->isVisible());

        // The end of the terminal keeps the change: no restore, a kept record instead of the restore record.
        calls.clear();
        QVERIFY(window->Guard().NextTerminal());
        QVERIFY(calls.isEmpty());
        const QDir dir(state.path());
        QCOMPARE(dir.entryList({QStringLiteral("kept-*.json")}, QDir::Files).size(), 1);
        QVERIFY(dir.entryList({QStringLiteral("adapter-*.json")}, QDir::Files).isEmpty());
        // A start-up does not restore it by itself, and asks nothing.
        dialogs.boxes.clear();
        QVERIFY(page4->RestoreLeftChanges());
        QVERIFY(calls.isEmpty());
        QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.join(u'|')));

        auto* item = window->findChild<QAction*>(QStringLiteral("NKept"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Вернуть прежние настройки сетевой карты"));
        dialogs.answers = {false};
        item->trigger();
        QVERIFY(calls.isEmpty());
        QCOMPARE(dir.entryList({QStringLiteral("kept-*.json")}, QDir::Files).size(), 1);
        dialogs.boxes.clear();
        item->trigger();
        QCOMPARE(calls, (QStringList{QStringLiteral("restore address {A} 10.0.0.5"),
                                     QStringLiteral("restore dns {A} 10.0.0.53")}));
        QVERIFY2(dialogs.boxes.value(0).contains(QStringLiteral("Вернуть её прежние настройки (адрес 10.0.0.5")),
                 qPrintable(dialogs.boxes.join(u'|')));
        QCOMPARE(dialogs.boxes.value(1), QStringLiteral("Прежние настройки сетевой карты: Прежние настройки сетевой "
                                                        "карты восстановлены."));
        QVERIFY(dir.entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty());
        dialogs.boxes.clear();
        item->trigger();
        QCOMPARE(dialogs.boxes, QStringList{QStringLiteral("Прежние настройки сетевой карты: Сохранённых прежних "
                                                           "настроек сетевых карт нет.")});
        // Without a change kept, the farewell page says nothing of one.
        window->GoToPage(15, false);
        QVERIFY(!Find<QLabel>("KeptText")->isVisible());
    }

    // A written configuration with the wizard still on the status or the farewell page: the change is still
    // this run's own (its record the restore record, no kept one yet), and the menu item offers it all the
    // same. Yes puts the old settings back once; the end of the terminal then neither keeps nor restores.
    void theKeptChangeComesBackFromTheMenuBeforeTheTerminalEnds_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("restoreFailure");
        QTest::addColumn<bool>("closeWhileRestoring");
        QTest::addColumn<bool>("nextTerminal");
        QTest::newRow("farewell, yes, then closed") << 15 << true << QString() << false << false;
        QTest::newRow("farewell, yes, then the next terminal") << 15 << true << QString() << false << true;
        QTest::newRow("status page, yes") << 14 << true << QString() << false << false;
        QTest::newRow("farewell, no") << 15 << false << QString() << false << false;
        QTest::newRow("farewell, yes, the restore refused")
            << 15 << true << QStringLiteral("RTNETLINK answers: Operation not permitted") << false << false;
        QTest::newRow("farewell, yes, closed while it runs") << 15 << true << QString() << true << false;
        QTest::newRow("farewell, yes, closed while a refused restore runs")
            << 15 << true << QStringLiteral("RTNETLINK answers: Operation not permitted") << true << false;
    }
    void theKeptChangeComesBackFromTheMenuBeforeTheTerminalEnds()
    {
        QFETCH(int, page);
        QFETCH(bool, answer);
        QFETCH(QString, restoreFailure);
        QFETCH(bool, closeWhileRestoring);
        QFETCH(bool, nextTerminal);
        QTemporaryDir state;
        Start(EchoClient::Echo::Reply);
        const QByteArray folder = qgetenv("KM_STATE_DIR");
        qputenv("KM_STATE_DIR", QFile::encodeName(state.path()));
        static_cast<TFPage4*>(window->Page(4))->SetRestoreStore(NetPlatform::CreateRestoreStore());
        qputenv("KM_STATE_DIR", folder);
        const QDir dir(state.path());
        const auto records = [&dir](const char* pattern) {
            return dir.entryList({QString::fromLatin1(pattern)}, QDir::Files).size();
        };
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Изменены (KMB-RG)"));
        ReportChanged(1);
        config->restoreFailure = restoreFailure;
        int menuInside = 0;
        config->restored = [&](const SIfcInfo& a) {
            if (restoreFailure.isEmpty() && a.AdapterName == QStringLiteral("{A}"))
                source->adapters[1].IpAddress = a.IpAddress;
            // The menu again while the commands run: the restore under way is not started a second time.
            if (std::exchange(menuInside, 1) == 0)
                window->findChild<QAction*>(QStringLiteral("NKept"))->trigger();
            if (closeWhileRestoring)
                window->close();
        };
        session->ConfigSaved = true;
        if (page == 15) {
            window->GoToPage(15, false);
            QVERIFY(Find<QLabel>("KeptText")->text().contains(QStringLiteral("оставлена с настройками для терминала")));
        } else {
            window->PreviewPage(page); // the page's links, without its requests to the terminal
        }
        const bool nextShown = window->NextButton()->isVisible();
        QCOMPARE(nextShown, page == 14);
        QCOMPARE(records("adapter-*.json"), 1);
        QCOMPARE(records("kept-*.json"), 0);

        calls.clear();
        dialogs.Clear();
        dialogs.answers = {answer};
        window->findChild<QAction*>(QStringLiteral("NKept"))->trigger();
        QVERIFY2(dialogs.boxes.value(0).startsWith(
                     QStringLiteral("Прежние настройки сетевой карты: Сетевая карта {A} оставлена с настройками для "
                                    "терминала.\nВернуть её прежние настройки (адрес 10.0.0.5, маска 255.255.255.0, "
                                    "шлюз 10.0.0.1, DNS 10.0.0.53)?")),
                 qPrintable(BoxesLine(dialogs)));
        const bool restored = answer && restoreFailure.isEmpty();
        if (!answer) {
            QVERIFY2(calls.isEmpty(), qPrintable(calls.join(u',')));
            QCOMPARE(dialogs.boxes.size(), 1);
        } else {
            // Once: the menu item inside the restore found nothing of this terminal's to offer.
            QVERIFY2(calls == (QStringList{QStringLiteral("restore address {A} 10.0.0.5"),
                                           QStringLiteral("restore dns {A} 10.0.0.53")}),
                     qPrintable(calls.join(u',')));
            QCOMPARE(dialogs.boxes.filter(QStringLiteral("Вернуть её прежние настройки")).size(), 1);
            if (restored && !closeWhileRestoring)
                QCOMPARE(dialogs.boxes.last(),
                         QStringLiteral("Прежние настройки сетевой карты: Прежние настройки сетевой карты восстановлены."));
            if (!restored && !closeWhileRestoring)
                QVERIFY2(dialogs.boxes.last().contains(QStringLiteral("{A}: прежние настройки восстановить не удалось "
                                                                      "(RTNETLINK answers: Operation not permitted)")),
                         qPrintable(BoxesLine(dialogs)));
        }
        // Nothing is left to put back; a change that stays has its record, kept once the wizard has closed.
        QCOMPARE(records("adapter-*.json"), restored || closeWhileRestoring ? 0 : 1);
        QCOMPARE(records("kept-*.json"), !restored && closeWhileRestoring ? 1 : 0);
        if (closeWhileRestoring) {
            QVERIFY(session->Closing);
            return;
        }
        if (page == 14) {
            QVERIFY(window->NextButton()->isVisible());
            window->GoToPage(15, false);
        }
        const QString farewell = Find<QLabel>("KeptText")->text();
        if (restored)
            QCOMPARE(farewell, QStringLiteral("Прежние настройки сетевой карты {A} восстановлены: адрес 10.0.0.5, маска "
                                              "255.255.255.0, шлюз 10.0.0.1, DNS 10.0.0.53."));
        else
            QVERIFY2(farewell.startsWith(QStringLiteral("Сетевая карта {A} оставлена с настройками для терминала.")),
                     qPrintable(farewell));
        QVERIFY(Find<QLabel>("KeptText")->isVisible());
        // Once back, the menu has nothing more to offer.
        if (restored) {
            dialogs.Clear();
            window->findChild<QAction*>(QStringLiteral("NKept"))->trigger();
            QCOMPARE(dialogs.boxes, QStringList{QStringLiteral("Прежние настройки сетевой карты: Сохранённых прежних "
                                                               "настроек сетевых карт нет.")});
        }

        calls.clear();
        config->restored = nullptr;
        if (nextTerminal) {
            QTest::mouseClick(Find<QPushButton>("BtnNextTerminal"), Qt::LeftButton);
            QCOMPARE(session->CurPage, 3);
            // The next terminal's farewell says nothing of the one before.
            session->ConfigSaved = true;
            window->GoToPage(15, false);
            QVERIFY(!Find<QLabel>("KeptText")->isVisible());
        }
        window->close();
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join(u',')));
        QCOMPARE(records("adapter-*.json"), 0);
        QCOMPARE(records("kept-*.json"), restored ? 0 : 1);
    }

    // A batch with two cables: the first terminal configured (its adapter kept in the subnet), "Следующий
    // терминал", another adapter chosen. The wizard offers the kept adapter's old settings back before it
    // moves the second one; without that both would be in the subnet and the first terminal would answer.
    void theNextTerminalOnAnotherAdapterPutsTheKeptOneBackFirst()
    {
        QTemporaryDir state;
        Start(EchoClient::Echo::Reply);
        const QByteArray folder = qgetenv("KM_STATE_DIR");
        qputenv("KM_STATE_DIR", QFile::encodeName(state.path()));
        static_cast<TFPage4*>(window->Page(4))->SetRestoreStore(NetPlatform::CreateRestoreStore());
        qputenv("KM_STATE_DIR", folder);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Изменены (KMB-RG)"));
        ReportChanged(1); // the PC now lists {A} in the terminal's subnet
        config->restored = [this](const SIfcInfo& a) {
            if (a.AdapterName == QStringLiteral("{A}"))
                source->adapters[1].IpAddress = a.IpAddress;
        };
        session->ConfigSaved = true;
        window->GoToPage(15, false);
        calls.clear();
        QTest::mouseClick(Find<QPushButton>("BtnNextTerminal"), Qt::LeftButton);
        QVERIFY(calls.isEmpty());
        QCOMPARE(session->CurPage, 3);
        QCOMPARE(QDir(state.path()).entryList({QStringLiteral("kept-*.json")}, QDir::Files).size(), 1);

        // The user says no first: page 4 refuses, names {A} and the way back, and changes nothing.
        dialogs.boxes.clear();
        dialogs.answers = {false};
        auto* tree = Find<QTreeWidget>("Device");
        const auto second = tree->findItems(QStringLiteral("Intel PRO/1000"), Qt::MatchExactly, 1);
        QVERIFY(!second.isEmpty());
        tree->setCurrentItem(second.first());
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 4);
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join(u',')));
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Сбой изменения настроек"));
        QVERIFY2(Find<QLabel>("ReasonLabel")->text().contains(QStringLiteral("{A} с адресом 192.168.1.2/24")),
                 qPrintable(Find<QLabel>("ReasonLabel")->text()));
        QVERIFY(!window->NextButton()->isVisible());
        QVERIFY(window->BackButton()->isVisible());
        QCOMPARE(dialogs.boxes.size(), 2);
        QVERIFY2(dialogs.boxes[0].contains(QStringLiteral("Сетевая карта {A} осталась в подсети терминала")),
                 qPrintable(dialogs.boxes[0]));
        QVERIFY2(dialogs.boxes[1].contains(QStringLiteral("kmctl restore --adapter {A}")), qPrintable(dialogs.boxes[1]));

        // Back, the same adapter again, and yes: {A} gets its settings back, then {B} moves.
        QTest::mouseClick(window->BackButton(), Qt::LeftButton);
        QCOMPARE(session->CurPage, 3);
        dialogs.boxes.clear();
        dialogs.answers = {true};
        tree->setCurrentItem(tree->findItems(QStringLiteral("Intel PRO/1000"), Qt::MatchExactly, 1).first());
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(calls, (QStringList{QStringLiteral("restore address {A} 10.0.0.5"),
                                     QStringLiteral("restore dns {A} 10.0.0.53"),
                                     QStringLiteral("address {B} 192.168.1.2"), QStringLiteral("dns {B} 192.168.1.1")}));
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Изменены (KMB-RG)"));
        QVERIFY(window->NextButton()->isVisible());
        QCOMPARE(dialogs.boxes.size(), 1);
        QVERIFY(QDir(state.path()).entryList({QStringLiteral("kept-*.json")}, QDir::Files).isEmpty());
        calls.clear();
        window->close();
        QCOMPARE(calls, (QStringList{QStringLiteral("restore address {B} 10.0.0.6"),
                                     QStringLiteral("restore dns {B} 10.0.0.53")}));
    }

    void sigtermDuringTheChangeStopsItAndRestores()
    {
        // The signal comes with the first echo request, after the address and DNS commands, which
        // is why both are in the list before the two restores.
        Start(EchoClient::Echo::Reply, true);
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        // The change ended at its next step, then the close sequence put the adapter back.
        QCOMPARE(calls, (QStringList{QStringLiteral("address {A} 192.168.1.2"), QStringLiteral("dns {A} 192.168.1.1"),
                                     QStringLiteral("restore address {A} 10.0.0.5"),
                                     QStringLiteral("restore dns {A} 10.0.0.53")}));
        QVERIFY(session->Closing);
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Восстановлены"));
        QVERIFY(!window->isVisible());
    }

    void closeBoxDuringTheChangeRestoresAfterItStops()
    {
        // The window is closed from within the address command. The change stops before its DNS
        // step, so no "dns" entry appears, but the restore still covers both address and DNS. It
        // must come after the command that was running, or that command could overwrite what had
        // been put back.
        Start(EchoClient::Echo::Reply, false, [this] { window->close(); });
        ChooseRow(0);
        QTest::mouseClick(window->NextButton(), Qt::LeftButton);
        QCOMPARE(calls,
                 (QStringList{QStringLiteral("address {A} 192.168.1.2"), QStringLiteral("restore address {A} 10.0.0.5"),
                              QStringLiteral("restore dns {A} 10.0.0.53")}));
        QCOMPARE(Find<QLabel>("MainResLabel")->text(), QStringLiteral("Восстановлены"));
        QVERIFY(!session->AdapterList);
    }

    // The wizard in a namespace goes back after the change and is closed; the adapter, static or on
    // DHCP, comes back exactly as it was.
    void goingBackAfterTheChangeThenClosingRestoresInANamespace_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QString>("report"); // what the child says between the change and the close
        // Going back twice must end on page 2 without an adapter list. Choosing the cable again
        // must show the address, mask, gateway and DNS the namespace started with, not the
        // wizard's 192.168.1.2.
        const QString back = QStringLiteral("page 2 list 0");
        const QString shown = QStringLiteral("shown 10.9.8.7 255.255.255.0 10.9.8.1 10.9.8.53");
        QTest::newRow("back past the adapter page, static") << QByteArray("back-back") << false << back;
        QTest::newRow("back past the adapter page, dhcp") << QByteArray("back-back") << true << back;
        QTest::newRow("same adapter chosen again, static") << QByteArray("choose-again") << false << shown;
        QTest::newRow("same adapter chosen again, dhcp") << QByteArray("choose-again") << true << shown;
    }

    void goingBackAfterTheChangeThenClosingRestoresInANamespace()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, dhcp);
        QFETCH(QString, report);
        NetnsPair pair;
        QString why;
        if (!pair.Create(why))
            QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here, adapter tests skipped: ") + why));
        if (dhcp)
            QVERIFY(pair.MakePcAddressDynamic(600));
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("wizard"));
        env.insert(QStringLiteral("KM_WIZARD_PATH"), QString::fromLatin1(path));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("ip"), pair.InPc(QCoreApplication::applicationFilePath(), {}));
        QVERIFY(child.waitForStarted(5000));
        QVERIFY(child.waitForFinished(60000));
        // Trimming takes off the last newline, which would otherwise add an empty entry. The whole
        // list is compared below, so a line too many fails the test as well as a missing one.
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
        QStringList expected{QStringLiteral("changed Изменены (KMB-RG)"), report};
        if (path == "choose-again")
            expected << QStringLiteral("changed again Изменены (KMB-RG)");
        expected << QStringLiteral("exited Восстановлены");
        QCOMPARE(lines, expected);
        QCOMPARE(child.exitCode(), 0);
        // The child's own word is not enough, so the namespace is read from outside: the old
        // address, the old default route, no route left that names the terminal, and the resolver
        // text as it was.
        QCOMPARE(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
        QVERIFY2(pair.PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")),
                 qPrintable(pair.PcRoutes()));
        QVERIFY(!pair.PcRoutes().contains(QStringLiteral("192.168.1.1")));
        QCOMPARE(pair.PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
        // An address from DHCP is still the DHCP client's: it runs out unless the client renews it.
        QCOMPARE(pair.PcAddressDetails().contains(QStringLiteral("dynamic")), dhcp);
    }

    // The wizard in a namespace reaches the farewell page with a written configuration and the adapter kept
    // in the terminal's subnet; the menu item puts the cable's old settings back there and then, or, answered
    // no, leaves them kept for later.
    void theKeptCableComesBackFromTheFarewellPageInANamespace_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("yes") << QByteArray("yes");
        QTest::newRow("no") << QByteArray("no");
    }
    void theKeptCableComesBackFromTheFarewellPageInANamespace()
    {
        QFETCH(QByteArray, answer);
        const bool yes = answer == "yes";
        NetnsPair pair;
        QString why;
        if (!pair.Create(why))
            QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here, adapter tests skipped: ") + why));
        QTemporaryDir state;
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("wizard"));
        env.insert(QStringLiteral("KM_WIZARD_PATH"), QStringLiteral("kept-menu"));
        env.insert(QStringLiteral("KM_WIZARD_ANSWER"), QString::fromLatin1(answer));
        env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("ip"), pair.InPc(QCoreApplication::applicationFilePath(), {}));
        QVERIFY(child.waitForStarted(5000));
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        const QString old = QStringLiteral("адрес 10.9.8.7, маска 255.255.255.0, шлюз 10.9.8.1, DNS 10.9.8.53");
        QVERIFY2(said.contains(QStringLiteral("changed Изменены (KMB-RG)\nkept Сетевая карта kmlan0 оставлена с "
                                              "настройками для терминала. Прежние настройки: ") + old),
                 qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Вернуть её прежние настройки (") + old + QStringLiteral(")?")),
                 qPrintable(said));
        const QDir dir(state.path());
        if (yes) {
            QVERIFY2(said.contains(QStringLiteral("then Прежние настройки сетевой карты kmlan0 восстановлены: ") + old),
                     qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("Прежние настройки сетевой карты восстановлены.\n")), qPrintable(said));
            QCOMPARE(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
            QVERIFY2(pair.PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")),
                     qPrintable(pair.PcRoutes()));
            QCOMPARE(pair.PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
            QVERIFY2(dir.entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty(),
                     qPrintable(dir.entryList().join(u' ')));
        } else {
            QVERIFY2(said.contains(QStringLiteral("then Сетевая карта kmlan0 оставлена с настройками для терминала.")),
                     qPrintable(said));
            QCOMPARE(pair.PcAddresses(), QStringLiteral("192.168.1.2/24"));
            QCOMPARE(dir.entryList({QStringLiteral("kept-*.json")}, QDir::Files), QStringList{QStringLiteral("kept-kmlan0.json")});
            QVERIFY(dir.entryList({QStringLiteral("adapter-*.json")}, QDir::Files).isEmpty());
        }
    }

    void sigtermEndsTheWizardWithTheRestoreInANamespace()
    {
        NetnsPair pair;
        QString why;
        if (!pair.Create(why))
            QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here, adapter tests skipped: ") + why));
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("wizard"));
        // A value inherited from the caller's environment would make the child close its own
        // window, and there would be nothing left to signal.
        env.remove(QStringLiteral("KM_WIZARD_PATH"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("ip"), pair.InPc(QCoreApplication::applicationFilePath(), {}));
        QVERIFY(child.waitForStarted(5000));
        QString line;
        QElapsedTimer t;
        t.start();
        // Reads line by line until the change is reported, waiting up to half a second at a time
        // and about 30 seconds in all. After a timeout the last line read is compared below and
        // appears in the failure.
        while (!line.startsWith(QStringLiteral("changed")) && t.elapsed() < 30000)
            if (child.canReadLine() || child.waitForReadyRead(500))
                line = QString::fromUtf8(child.readLine()).trimmed();
        QCOMPARE(line, QStringLiteral("changed Изменены (KMB-RG)"));
        // Shows that the change had really reached the adapter before the signal, so the old
        // address found at the end is the work of the restore.
        QCOMPARE(pair.PcAddresses(), QStringLiteral("192.168.1.2/24"));
        QVERIFY(SignalProcess(child, SIGTERM));
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(child.readAll()).trimmed(), QStringLiteral("exited Восстановлены"));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
        QVERIFY(pair.PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")));
        QCOMPARE(pair.PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
    }

    void theDisplayGoingAwayRestoresAsSigtermDoes_data()
    {
        QTest::addColumn<QString>("logging"); // the logging rules the wizard runs with
        QTest::addColumn<QByteArray>("path");  // what the wizard does when the display goes
        // Qt's X11 plug-in warns, then calls exit(): the restore runs from the warning...
        QTest::newRow("warning shown") << QString() << QByteArray();
        // ...or, with the warning filtered out, from the program's exit handlers.
        QTest::newRow("warning filtered out") << QStringLiteral("default.warning=false") << QByteArray();
        // An error box waits in its own event loop for a click that never comes.
        QTest::newRow("a box open") << QString() << QByteArray("box");
    }

    // The wizard's X server ends under it (the desktop session closed, the demo's display killed): the
    // plug-in ends the program from its own code, and the adapter still comes back as on SIGTERM, without a
    // window, with SIGTERM's exit status and no restore record left for the next start.
    void theDisplayGoingAwayRestoresAsSigtermDoes()
    {
        QFETCH(QString, logging);
        QFETCH(QByteArray, path);
        NetnsPair pair;
        QString why;
        if (!pair.Create(why))
            QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here, adapter tests skipped: ") + why));
        XvfbDisplay display;
        if (!display.Start(why))
            QSKIP(qPrintable(QStringLiteral("no X server for the test: ") + why));
        QTemporaryDir state;
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("wizard"));
        env.insert(QStringLiteral("KM_WIZARD_PATH"), QString::fromLatin1(path));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.Name());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
        if (!logging.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), logging);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("ip"), pair.InPc(QCoreApplication::applicationFilePath(), {}));
        QVERIFY(child.waitForStarted(5000));
        QString line;
        QElapsedTimer t;
        t.start();
        while (!line.startsWith(QStringLiteral("changed")) && t.elapsed() < 30000)
            if (child.canReadLine() || child.waitForReadyRead(500))
                line = QString::fromUtf8(child.readLine()).trimmed();
        QVERIFY2(line == QStringLiteral("changed Изменены (KMB-RG)"),
                 qPrintable(line + QString::fromUtf8(child.readAllStandardError())));
        QCOMPARE(pair.PcAddresses(), QStringLiteral("192.168.1.2/24"));
        QCOMPARE(QDir(state.path()).entryList({QStringLiteral("adapter-*.json")}, QDir::Files).size(), 1);
        if (!path.isEmpty()) {
            while (!line.startsWith(QStringLiteral("box")) && t.elapsed() < 30000)
                if (child.canReadLine() || child.waitForReadyRead(500))
                    line = QString::fromUtf8(child.readLine()).trimmed();
            QCOMPARE(line, QStringLiteral("box shown"));
        }
        display.Stop();
        QVERIFY(child.waitForFinished(20000));
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == TMDialog::SignalEndStatus, qPrintable(err));
        // The window's own end never came, nor the box's: the program ended where the display went.
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(!out.contains(QStringLiteral("exited")) && !out.contains(QStringLiteral("box closed")),
                 qPrintable(out + err));
        QCOMPARE(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
        QVERIFY2(pair.PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")), qPrintable(pair.PcRoutes()));
        QVERIFY(!pair.PcRoutes().contains(QStringLiteral("192.168.1.1")));
        QCOMPARE(pair.PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
        QVERIFY(QDir(state.path()).entryList({QStringLiteral("adapter-*.json")}, QDir::Files).isEmpty());
    }

    // Pull the plug in the middle of a run (kill -9), start the wizard again: it offers to bring the
    // network settings back, and they come back.
    void aWizardKilledAfterTheChangeIsUndoneByTheNextStart()
    {
        NetnsPair pair;
        QString why;
        if (!pair.Create(why))
            QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here, adapter tests skipped: ") + why));
        // Both runs get this folder as KM_STATE_DIR: what the first leaves there about the adapter
        // is how the second knows what to bring back, and the user's own state folder is not
        // involved.
        QTemporaryDir state;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
        QProcess first;
        env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("wizard"));
        first.setProcessEnvironment(env);
        first.start(QStringLiteral("ip"), pair.InPc(QCoreApplication::applicationFilePath(), {}));
        QVERIFY(first.waitForStarted(5000));
        QString line;
        QElapsedTimer t;
        t.start();
        while (!line.startsWith(QStringLiteral("changed")) && t.elapsed() < 30000)
            if (first.canReadLine() || first.waitForReadyRead(500))
                line = QString::fromUtf8(first.readLine()).trimmed();
        QCOMPARE(line, QStringLiteral("changed Изменены (KMB-RG)"));
        QVERIFY(SignalProcess(first, SIGKILL));
        QVERIFY(first.waitForFinished(5000));
        QCOMPARE(pair.PcAddresses(), QStringLiteral("192.168.1.2/24"));

        QProcess next;
        // The same environment is used with another role, so the state folder stays the same while
        // the child now does nothing but start up.
        env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("wizard-startup"));
        next.setProcessEnvironment(env);
        next.start(QStringLiteral("ip"), pair.InPc(QCoreApplication::applicationFilePath(), {}));
        QVERIFY(next.waitForFinished(30000));
        const QString said = QString::fromUtf8(next.readAllStandardOutput());
        QVERIFY2(said.contains(QStringLiteral("Восстановить настройки kmlan0, сохранённые")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("restored Восстановлены")), qPrintable(said));
        QCOMPARE(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
        QVERIFY(pair.PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")));
        QCOMPARE(pair.PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
        // The saved settings must be gone after the restore, or every later start would offer to
        // bring them back again.
        QVERIFY(QDir(state.path()).entryList({QStringLiteral("adapter-*.json")}, QDir::Files).isEmpty());
    }

    // A desktop user without NetworkManager on the cable: the wizard says root is needed, with the ways
    // out, before anything changes; once the PC is in the terminal's subnet (root or NetworkManager put it
    // there), the same user's wizard identifies the terminal across the cable.
    void aDesktopUserIsToldRootIsNeededThenIdentifiesTheTerminalInItsSubnet()
    {
        NetnsPair pair;
        QString why;
        if (!pair.Create(why))
            QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here, adapter tests skipped: ") + why));
        // A build below a folder only root may enter (a checkout in /root) has nothing a normal user can run.
        const QString self = QCoreApplication::applicationFilePath();
        // Runs "test -x" on this executable as user 65534 without any groups, which needs passage
        // through every folder on the path as well as the right to run the file. A failure skips
        // the test, as it says nothing about the wizard.
        QProcess reach;
        reach.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                QStringLiteral("--clear-groups"), QStringLiteral("test"),
                                                QStringLiteral("-x"), self});
        if (!reach.waitForFinished(10000) || reach.exitStatus() != QProcess::NormalExit || reach.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("a normal user cannot run ") + self + QStringLiteral(" from here")));
        // Debian lets every group ping without privileges; a new namespace starts without that.
        QVERIFY(pair.AllowUnprivilegedPing());
        QProcess sim;
        // With both channels merged the banner is found whether the simulator writes it to
        // standard output or to standard error.
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(QStringLiteral("ip"), Netns::In(pair.termNs, KmBin("kmsim"),
                                                  {QStringLiteral("--type"), QStringLiteral("KMB-RG"),
                                                   QStringLiteral("--address"), QStringLiteral("192.168.1.1"),
                                                   QStringLiteral("--port"), QStringLiteral("80")}));
        QVERIFY(sim.waitForStarted(5000));
        QString banner;
        // The text may arrive in pieces, so it is collected until the word turns up, or until ten
        // seconds pass without output. The simulator must be listening before the wizard looks for
        // it.
        while (!banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
            banner += QString::fromUtf8(sim.readAll());
        QVERIFY2(banner.contains(QStringLiteral("listening on 192.168.1.1:80")), qPrintable(banner));

        QTemporaryDir home;
        // A temporary folder is made for its owner alone, here root. Without wider rights user
        // 65534 could neither enter it nor create its state folder there.
        QCOMPARE(chmod(QFile::encodeName(home.path()).constData(), 0777), 0);
        // Runs the wizard in the PC namespace as user 65534. "env -i" drops the whole environment
        // of root, so just the variables listed here reach the child, with home, working folder
        // and state all in the temporary folder. The returned text ends with "exit" and the
        // status, which the checks below look for.
        const auto asUser = [&](const char* road) {
            QProcess child;
            child.start(QStringLiteral("ip"),
                        pair.InPc(QStringLiteral("setpriv"),
                                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), QStringLiteral("env"), QStringLiteral("-i"),
                                   QStringLiteral("--chdir=") + home.path(),
                                   QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                                   QStringLiteral("HOME=") + home.path(), QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                   QStringLiteral("KM_STATE_DIR=") + home.filePath(QStringLiteral("state")),
                                   QStringLiteral("KM_NETNS_CHILD=wizard-user"),
                                   QStringLiteral("KM_WIZARD_PATH=") + QString::fromLatin1(road), self}));
            if (!child.waitForFinished(60000))
                child.kill();
            child.waitForFinished(5000);
            return QString::fromUtf8(child.readAllStandardOutput()) + QStringLiteral("exit ") +
                   QString::number(child.exitCode());
        };

        const QString refused = asUser("configure");
        // The newline belongs to the text searched for, so "page 4" cannot match a longer number.
        QVERIFY2(refused.contains(QStringLiteral("page 4\n")), qPrintable(refused));
        for (const char* words : {"Недостаточно прав", "root", "pkexec", "NetworkManager", "kmlan0"})
            QVERIFY2(refused.contains(QString::fromUtf8(words)), qPrintable(refused));
        QVERIFY2(refused.endsWith(QStringLiteral("exit 0")), qPrintable(refused));
        // The refusal must come before the first change: address and resolver are as they were,
        // and no saved settings wait in the state folder for the next start.
        QCOMPARE(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
        QCOMPARE(pair.PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
        QVERIFY(QDir(home.filePath(QStringLiteral("state"))).entryList({QStringLiteral("adapter-*.json")}).isEmpty());

        // Done by the test itself, which has the rights for it. The address is added next to the
        // old one and puts the PC into the terminal's subnet, so the same user can now reach
        // 192.168.1.1.
        QVERIFY(Netns::Ip({QStringLiteral("-n"), pair.pcNs, QStringLiteral("address"), QStringLiteral("add"),
                           QStringLiteral("192.168.1.2/24"), QStringLiteral("dev"), QString::fromLatin1(NetnsPair::PcIf)}));
        // The update road needs no change to an adapter, so lacking root no longer stops the user:
        // the wizard must get to page 5 with the KMB-RG identified by the running simulator.
        const QString identified = asUser("update");
        sim.terminate();
        sim.waitForFinished(5000);
        QVERIFY2(identified.contains(QStringLiteral("page 5\n")), qPrintable(identified));
        QVERIFY2(identified.contains(QStringLiteral("terminal KMB-RG")), qPrintable(identified));
        QVERIFY2(identified.endsWith(QStringLiteral("exit 0")), qPrintable(identified));
    }

    // Two cables of one PC, the second adapter already in the terminal's subnet: kept there by a
    // configuration kmctl wrote (offered for its old settings), or put there by someone else (only named).
    void aSecondAdapterInTheSubnetRefusesTheMoveOrIsPutBackFirst_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("another adapter's own address") << false << QByteArray("yes");
        QTest::newRow("the kept adapter, put back") << true << QByteArray("yes");
        QTest::newRow("the kept adapter, left as it is") << true << QByteArray("no");
    }
    void aSecondAdapterInTheSubnetRefusesTheMoveOrIsPutBackFirst()
    {
        QFETCH(bool, kept);
        QFETCH(QByteArray, answer);
        Netns::Lab lab(QStringLiteral("kmtwo"));
        QString why;
        if (!lab.Create(NetnsPair::ResolverText, why))
            QSKIP(qPrintable(QStringLiteral("network namespaces cannot be made here, adapter tests skipped: ") + why));
        QVERIFY2(lab.AddCable(QStringLiteral("kmlan0"), QStringLiteral("10.9.8.7/24"), QStringLiteral("10.9.8.1"),
                              QStringLiteral("kmterm0"), QStringLiteral("192.168.1.1/24"), why),
                 qPrintable(why));
        QVERIFY2(lab.AddCable(QStringLiteral("kmlan1"), QStringLiteral("10.9.9.7/24"), QString(),
                              QStringLiteral("kmterm1"), QStringLiteral("192.168.1.1/24"), why),
                 qPrintable(why));
        QTemporaryDir state;
        QTemporaryDir work;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
        QProcess sim;
        if (kept) {
            // The first terminal configured through the first cable: the adapter stays in its subnet.
            sim.setProcessChannelMode(QProcess::MergedChannels);
            sim.start(QStringLiteral("ip"), lab.InTerminal(0, KmBin("kmsim"),
                                                           {QStringLiteral("--type"), QStringLiteral("KMB-2"),
                                                            QStringLiteral("--address"), QStringLiteral("192.168.1.1"),
                                                            QStringLiteral("--port"), QStringLiteral("80"),
                                                            QStringLiteral("--time-scale"), QStringLiteral("0.01")}));
            QVERIFY(sim.waitForStarted(5000));
            QString banner;
            while (!banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
                banner += QString::fromUtf8(sim.readAll());
            QFile choices(work.filePath(QStringLiteral("choices.txt")));
            QVERIFY(choices.open(QIODevice::WriteOnly));
            choices.write("PppoeLogin=two.user\nPppoePass=TwoSecret\n");
            choices.close();
            const ProcessRun configured = RunProcess(
                QStringLiteral("ip"),
                lab.InPc(KmBin("kmctl"), {QStringLiteral("configure"), QStringLiteral("--adapter"),
                                          QStringLiteral("kmlan0"), QStringLiteral("--type"), QStringLiteral("KMB-2"),
                                          QStringLiteral("--choices"), choices.fileName(), QStringLiteral("--time-scale"),
                                          QStringLiteral("0.01")}),
                env, work.path(), 90000);
            sim.terminate();
            sim.waitForFinished(5000);
            QVERIFY2(configured.status == 0, qPrintable(configured.err));
            QVERIFY2(QFileInfo::exists(QDir(state.path()).filePath(QStringLiteral("kept-kmlan0.json"))),
                     qPrintable(configured.err));
        } else {
            QVERIFY(Netns::Ip({QStringLiteral("-n"), lab.pcNs, QStringLiteral("address"), QStringLiteral("flush"),
                               QStringLiteral("dev"), QStringLiteral("kmlan0")}));
            QVERIFY(Netns::Ip({QStringLiteral("-n"), lab.pcNs, QStringLiteral("address"), QStringLiteral("add"),
                               QStringLiteral("192.168.1.2/24"), QStringLiteral("dev"), QStringLiteral("kmlan0")}));
        }
        QCOMPARE(lab.Addresses(QStringLiteral("kmlan0")), QStringLiteral("192.168.1.2/24"));

        QProcess child;
        env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("wizard-second"));
        env.insert(QStringLiteral("KM_WIZARD_CABLE"), QStringLiteral("kmlan1"));
        env.insert(QStringLiteral("KM_WIZARD_ANSWER"), QString::fromLatin1(answer));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("ip"), lab.InPc(QCoreApplication::applicationFilePath(), {}));
        QVERIFY(child.waitForStarted(5000));
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QCOMPARE(child.exitCode(), 0);
        const QString question = QStringLiteral("Другая сетевая карта в подсети терминала: Сетевая карта kmlan0 "
                                                "осталась в подсети терминала с адресом 192.168.1.2/24");
        QCOMPARE(said.contains(question), kept);
        const bool goesOn = kept && answer == "yes";
        if (goesOn) {
            QVERIFY2(said.contains(QStringLiteral("page 4 next 1\nchanged Изменены (KMB-RG)\n")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("адрес 10.9.8.7, маска 255.255.255.0, шлюз 10.9.8.1, DNS 10.9.8.53")),
                     qPrintable(said));
            QVERIFY2(said.endsWith(QStringLiteral("exited Восстановлены")), qPrintable(said));
            // The kept adapter has its old settings, the second one went back at the close.
            QCOMPARE(lab.Addresses(QStringLiteral("kmlan0")), QStringLiteral("10.9.8.7/24"));
            QVERIFY2(lab.Routes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")), qPrintable(lab.Routes()));
            QCOMPARE(lab.Resolver(), QString::fromLatin1(NetnsPair::ResolverText));
            QVERIFY(QDir(state.path()).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty());
        } else {
            QVERIFY2(said.contains(QStringLiteral("page 4 next 0\nchanged Сбой изменения настроек\n")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("reason Сетевая карта kmlan1 не переведена в подсеть терминала "
                                                  "192.168.1.0/24")),
                     qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("kmlan0 с адресом 192.168.1.2/24")), qPrintable(said));
            QCOMPARE(said.contains(QStringLiteral("kmctl restore --adapter kmlan0")), kept);
            QCOMPARE(lab.Addresses(QStringLiteral("kmlan0")), QStringLiteral("192.168.1.2/24"));
            QCOMPARE(QFileInfo::exists(QDir(state.path()).filePath(QStringLiteral("kept-kmlan0.json"))), kept);
        }
        QCOMPARE(lab.Addresses(QStringLiteral("kmlan1")), QStringLiteral("10.9.9.7/24"));
        QVERIFY(QDir(state.path()).entryList({QStringLiteral("adapter-*.json")}, QDir::Files).isEmpty());
    }
};

int main(int argc, char** argv)
{
    if (qgetenv("KM_NETNS_CHILD") == "wizard")
        return WizardChild(argc, argv);
    if (qgetenv("KM_NETNS_CHILD") == "wizard-startup")
        return WizardStartupChild(argc, argv);
    if (qgetenv("KM_NETNS_CHILD") == "wizard-user")
        return WizardAsUserChild(argc, argv);
    if (qgetenv("KM_NETNS_CHILD") == "wizard-second")
        return WizardSecondCableChild(argc, argv);
    QApplication app(argc, argv);
    SetProgramTimeScale(0.001);
    NetsetupPagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "NetsetupPagesTest.moc"
