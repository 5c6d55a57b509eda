#include "FakeWebClient.h"
#include "ManualClock.h"
#include "QtFolderFileSource.h"
#include "RecordingDialogs.h"
#include "UpdateDoubles.h"

#include "core/diag/Diag.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/session/SessionWizardHost.h"
#include "core/update/UpdateRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The name from the catalogue under which the rev.B image is copied, put in the tftp command and
// fetched. The file it is copied from has another name.
const QString kRevBFile = QStringLiteral("kma-rg-revb-r3.14.2.22.fw.bin");
// The expected boxes are written as caption, colon and text, the same form in which the failure
// table joins the outcome's two parts.
const QString kTelnetBox = QStringLiteral("Ошибка подключения по Telnet: Не удалось запустить telnet-клиент\n"
                                          "Необходимо закрыть аналогичные программы");
const QString kStallBox =
    QStringLiteral("Ошибка обновления: Не удалось обновить устройсвто!\nПроверьте настройки сети и попробуйте снова.");
const QString kTftpBox =
    QStringLiteral("Ошибка загрузки по TFTP: Не удалось загрузить файлы по TFTP\nНеобходимо закрыть программу и "
                   "попробовать снова");
// Its address is the DevAddr set in SetUp, which makes it the one host whose read requests are
// served during an update.
const TftpPeer kClient{QStringLiteral("192.168.0.1"), 40000};

// The file is flushed and closed when f goes out of scope. A failed open leaves just this helper,
// not the test that called it.
void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Both literals carry zero bytes, so their lengths are given: 2 for the opcode, and 7 for the mode
// word with a zero on either side.
QByteArray Rrq(const QString& name)
{
    return QByteArray("\0\1", 2) + name.toLatin1() + QByteArray("\0octet\0", 7);
}

// The block number goes into bytes 2 and 3 in network order: block 300 becomes 0x01 0x2C.
QByteArray Ack(quint16 block)
{
    QByteArray a("\0\4\0\0", 4);
    qToBigEndian<quint16>(block, reinterpret_cast<uchar*>(a.data()) + 2);
    return a;
}

// One update against scripted terminal behaviour: the test plays the terminal (console chunks,
// datagrams) and moves the manual clock; the run arms the one timer and is called when it is due.
class UpdateRunTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works without its
        // folders.
        ASSERT_TRUE(firmware.isValid() && work.isValid());
        Put(firmware.filePath(QStringLiteral("firmware0")), QByteArray(1500, 'f'));
        Put(firmware.filePath(QStringLiteral("upgrader")), QByteArray(1024, 'u'));
        // 4 bytes and 700 more give the 704 that the rev.B tests expect to fetch.
        Put(firmware.filePath(QStringLiteral("firmwarekmarevb")), QByteArray("VRNA") + QByteArray(700, 'r'));
        session.WorkDir = work.path();
        session.FirmwareDir = firmware.path();
        session.Catalogue.KmaRevBEntry.FileName = kRevBFile;
        session.DevAddr = QStringLiteral("192.168.0.1");
        session.my_ip_addr = QStringLiteral("192.168.0.2");
        // These links decide where the page's buttons lead. A finished update is expected to pass
        // the Next link on to the identification page.
        session.NavLinks[Pages::Update].Next = {true, Pages::PortRoles};
        session.NavLinks[Pages::Update].Back = {true, Pages::Identification};
        host.EnterPage(Pages::Update);
    }

    // The next case of a table: a terminal of `type` at 3.12 behind the web pages of TelnetPages(), its run
    // started, with no run, outcome or peer of the last case left.
    void StartNextCase(const QString& type)
    {
        run.reset();
        ends = 0;
        outcome = {};
        dialogs.Clear();
        telnet = FakeTelnetLink();
        udp = FakeDatagramEndpoint();
        web = FakeWebClient();
        TelnetPages();
        Use(type, 3, 12);
        Start();
    }
    // The page's entry, and then what the event loop runs after it: the web step asked for, if any.
    void Start()
    {
        Run().Start();
        RunWebSteps();
    }
    void RunWebSteps()
    {
        while (!holdWebSteps && webSteps.posted > 0) {
            --webSteps.posted;
            Run().OnWebStep();
        }
    }
    // The web interface of an OpenWrt terminal whose settings page leads to its telnet switch.
    void TelnetPages()
    {
        web.Page(QStringLiteral("/cgi-bin/webif/user/system-settings.sh"), QStringLiteral("Telnet"));
        web.Page(QStringLiteral("/cgi-bin/webif/user/system-telnet.sh"), QStringLiteral("ok"));
        web.Page(QStringLiteral("/cgi-bin/webif/user/config.sh?mode=save"), QStringLiteral("ok"));
        web.Page(QStringLiteral("/cgi-bin/webif/user/reboot.sh?reboot=1"), QStringLiteral("ok"));
    }

    // Call it before Start. The type selects the login dialogue and packages, while the version
    // and the reset flag decide whether a factory reset follows.
    void Use(const QString& type, int major, int minor, bool reset = false)
    {
        session.DevType = type;
        TDevice& d = session.EnsureDevice();
        d.FwMajor = major;
        d.FwMinor = minor;
        d.ResetToDefaults = reset;
    }

    UpdateRun& Run()
    {
        if (!run)
            run = std::make_unique<UpdateRun>(
                UpdateContext{session, web, dialogs, host, view, clock, telnet, udp, timer, webSteps, files},
                [this](const UpdateOutcome& o) {
                    ++ends;
                    outcome = o;
                });
        return *run;
    }

    // Moves the clock on by `ms`, running every deadline that falls due on the way.
    void Pass(qint64 ms)
    {
        const qint64 until = clock.NowMs() + ms;
        for (int guard = 0; guard < 100000 && timer.at && *timer.at <= until; ++guard) {
            clock.Advance(qMax<qint64>(0, *timer.at - clock.NowMs()));
            Run().OnTimer();
            RunWebSteps();
        }
        clock.Advance(until - clock.NowMs());
    }

    // The console says something; its answer goes out after the send pause.
    void Say(const QByteArray& chunk, qint64 then = 300)
    {
        // Nothing is sent during this call. The answer waits for the send pause, so a shorter
        // second argument leaves it pending.
        Run().OnTelnetData(chunk);
        Pass(then);
    }

    QString Served(const QString& name) const { return QDir(work.path()).filePath(name); }
    // Covers the names of both device families, so it can serve any test whatever type it runs.
    bool AnyPackageLeft() const
    {
        return QFile::exists(Served(QStringLiteral("firmware.tgz"))) ||
               QFile::exists(Served(QStringLiteral("upgrader.tgz"))) || QFile::exists(Served(kRevBFile));
    }

    // Connected, the opening pause over, logged in: the TFTP server is bound.
    void Connect()
    {
        Run().OnTelnetConnected();
        Pass(1000);
    }
    void RevBLogin()
    {
        Connect();
        Say("Login: ");
        Say("Password: ");
        Say("\r\n > ");
    }
    void OpenWrtLogin()
    {
        Connect();
        Say("OpenWrt login: ");
        Say("Password: ");
        Say("root@OpenWrt:~# ");
    }
    // A TFTP client fetching `name` to the end, one ACK per DATA packet; returns the bytes received.
    QByteArray Fetch(const QString& name)
    {
        QByteArray got;
        qsizetype seen = udp.sent.size();
        Run().OnDatagram(Rrq(name), kClient);
        while (seen < udp.sent.size()) {
            const QByteArray packet = udp.sent[seen++].first;
            const quint16 block = qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(packet.constData()) + 2);
            got += packet.mid(4);
            if (packet.size() < 516 && seen == udp.sent.size() && !Run().Tftp().TransferActive()) {
                Run().OnDatagram(Ack(block), kClient); // acknowledged, as a client does with the last one
                break;
            }
            Run().OnDatagram(Ack(block), kClient);
        }
        return got;
    }
    // rev.B up to the loaded image: the tftp command went out and the image was served.
    void RevBUpToLoaded()
    {
        Start();
        RevBLogin();
        ASSERT_EQ(Fetch(kRevBFile).size(), 704);
        Say("Firmware successfully written\r\n");
    }

    QTemporaryDir firmware, work;
    Session session;
    FakeWebClient web;
    RecordingDialogs dialogs;
    SessionWizardHost host{session};
    RecordingUpdateView view;
    ManualClock clock;
    FakeTelnetLink telnet;
    FakeDatagramEndpoint udp;
    ManualDeadlineTimer timer;
    ManualWebSteps webSteps;
    bool holdWebSteps = false; // the event loop has not come round to the posted web step yet
    QtFolderFileSource files{work.path()};
    std::unique_ptr<UpdateRun> run;
    int ends = 0;
    UpdateOutcome outcome;
};

TEST_F(UpdateRunTest, RevBRunsFromPackagesToRebootedTerminal)
{
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
    Start();
    EXPECT_FALSE(host.next.Visible);
    EXPECT_FALSE(host.back.Visible);
    EXPECT_TRUE(QFile::exists(Served(kRevBFile)));
    EXPECT_EQ(telnet.opens, QStringList{QStringLiteral("192.168.0.1:23")});
    EXPECT_EQ(view.status, QStringLiteral("Подключаемся по Telnet"));

    // Text during the opening pause waits for it; each answer waits its own send pause.
    Run().OnTelnetConnected();
    Run().OnTelnetData("Login: ");
    Pass(1299);
    EXPECT_TRUE(telnet.sent.isEmpty());
    Pass(1);
    ASSERT_EQ(telnet.sent.size(), 1);
    EXPECT_EQ(telnet.sent[0], QByteArray("admin\r\n"));
    Say("Password: ");
    EXPECT_EQ(telnet.sent.value(1), QByteArray("lemonpie\n"));
    EXPECT_EQ(udp.bound, 50100);
    Say("\r\n > ");
    EXPECT_EQ(telnet.sent.value(2), QByteArray("tftp -g -t i -f kma-rg-revb-r3.14.2.22.fw.bin 192.168.0.2 50100\r\n"));

    QFile image(firmware.filePath(QStringLiteral("firmwarekmarevb")));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_EQ(Fetch(kRevBFile), image.readAll());
    Say("Firmware successfully written\r\n");
    Say(" > ");
    EXPECT_EQ(telnet.sent.value(3), QByteArray("reboot\r\n"));
    EXPECT_EQ(view.maximum, 120);
    Pass(1000);
    EXPECT_FALSE(AnyPackageLeft()) << "deleted once the reboot has gone out";
    EXPECT_FALSE(telnet.open);
    EXPECT_EQ(udp.bound, 0);

    Pass(118000);
    EXPECT_EQ(ends, 0);
    Pass(1000);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.join(u'\n').toStdString();
    EXPECT_EQ(Run().Stages(),
              (QStringList{QStringLiteral("Извлечение файла...."), QStringLiteral("Подключаемся по Telnet"),
                           QStringLiteral("Загрузка ПО на устройство..."), QStringLiteral("Загружен файл ") + kRevBFile,
                           QStringLiteral("ПО загружено."), QStringLiteral("Устройство перезагружается. Ожидайте ..."),
                           QStringLiteral("Устройство перезагружено")}));
    EXPECT_TRUE(host.next.Visible);
    EXPECT_EQ(session.NavLinks[Pages::Identification].Next, (NavLink{true, Pages::PortRoles}));
    EXPECT_FALSE(view.visible);
    EXPECT_FALSE(timer.at.has_value());
}

TEST_F(UpdateRunTest, KmaRgEnablesTelnetWaitsForTheRebootAndFlashes)
{
    Use(QStringLiteral("KMA-RG"), 5, 0);
    web.Page(QStringLiteral("/cgi-bin/webif/user/system-settings.sh"), QStringLiteral("<a>Сетевые сервисы</a>"));
    web.Page(QStringLiteral("/cgi-bin/webif/user/system-netservices.sh"), QStringLiteral("ok"));
    web.Page(QStringLiteral("/cgi-bin/webif/user/config.sh?mode=save"), QStringLiteral("ok"));
    web.Page(QStringLiteral("/cgi-bin/webif/user/reboot.sh?reboot=1"), QStringLiteral("ok"));
    Start();
    EXPECT_EQ(view.status, QStringLiteral("Перезагружаем"));
    EXPECT_TRUE(Run().CloseRisk().isEmpty()) << "nothing is at stake while the terminal reboots";
    EXPECT_EQ(view.maximum, 90);
    EXPECT_TRUE(telnet.opens.isEmpty());
    EXPECT_FALSE(AnyPackageLeft());
    Pass(89000);
    EXPECT_EQ(view.position, 89);
    EXPECT_TRUE(telnet.opens.isEmpty());
    Pass(1000);
    ASSERT_EQ(telnet.opens.size(), 1);
    EXPECT_EQ(Run().CloseRisk(), SessionGuard::FirmwareRisk());
    EXPECT_TRUE(QFile::exists(Served(QStringLiteral("firmware.tgz"))));
    EXPECT_TRUE(QFile::exists(Served(QStringLiteral("upgrader.tgz"))));

    OpenWrtLogin();
    EXPECT_EQ(telnet.sent.value(0), QByteArray("root\r\n"));
    EXPECT_EQ(telnet.sent.value(1), QByteArray("zebrafountain\n"));
    EXPECT_TRUE(telnet.sent.value(2).startsWith("uci set system.telnet.lan=0 && uci commit && save && tftp -g -r "
                                                "upgrader.tgz -l /tmp/upgrader.tgz 192.168.0.2 50100 > /dev/null"));
    EXPECT_EQ(Fetch(QStringLiteral("upgrader.tgz")).size(), 1024);
    EXPECT_EQ(Fetch(QStringLiteral("firmware.tgz")).size(), 1500);
    Say("Upgrading firmware\r\n");
    Pass(20000); // writing the flash
    Say("Update successfull\r\nroot@OpenWrt:~# ");
    EXPECT_EQ(telnet.sent.value(3), QByteArray("/tmp/busybox reboot\r\n"));
    Pass(1000);
    EXPECT_TRUE(Run().CloseRisk().isEmpty()) << "the firmware is flashed: the restart wait may be cut";
    Pass(119000);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
    EXPECT_FALSE(AnyPackageLeft());
    EXPECT_EQ(view.status, QStringLiteral("Устройство перезагружено"));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.join(u'\n').toStdString();
}

// The crossing from 3.9 or older with the reset asked for: a factory reset and a second restart wait.
TEST_F(UpdateRunTest, RevBResetsToDefaultsOnlyWhenCrossingFromOldFirmware)
{
    // The version that is being left, whether a reset was asked for, and what must follow from the
    // two. A reset doubles the wait from 120 to 240 seconds, since the terminal restarts twice.
    struct Case
    {
        int major, minor;
        bool reset;
        qint64 waitMs;
        bool resetRequested;
    };
    // 3.9 is the last version that needs the reset. 3.10 shows that the minor part is compared as
    // a number and not as a decimal fraction, and 4.0 shows that a small minor part does not
    // outweigh a higher major one.
    for (const Case& k : {Case{3, 9, true, 240000, true}, Case{3, 10, true, 120000, false},
                          Case{3, 9, false, 120000, false}, Case{4, 0, true, 120000, false}}) {
        SCOPED_TRACE(QStringLiteral("%1.%2 reset %3").arg(k.major).arg(k.minor).arg(k.reset).toStdString());
        run.reset();
        ends = 0;
        // Cleared so that the reset request of an earlier case is not found in this one.
        web.targets.clear();
        Use(QStringLiteral("KMA-RG:rev.B"), k.major, k.minor, k.reset);
        // The key stands in the page's script, and the reset address has to carry it. The second
        // page answers just for this very key.
        web.Page(QStringLiteral("/defaultsettings.html"), QStringLiteral("var sessionKey='123456789';"));
        web.Page(QStringLiteral("/restoreinfo.cgi?sessionKey=123456789"), QStringLiteral("ok"));
        RevBUpToLoaded();
        Say(" > ");
        Pass(k.waitMs - 1000);
        EXPECT_EQ(ends, 0);
        Pass(1000);
        ASSERT_EQ(ends, 1);
        EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
        EXPECT_EQ(web.targets.contains(QStringLiteral("/restoreinfo.cgi?sessionKey=123456789")), k.resetRequested);
        EXPECT_EQ(Run().Stages().contains(QStringLiteral("Сброс параметров и перезагрузка. Ожидайте ...")),
                  k.resetRequested);
    }
}

// The firmware is already written when the reset is tried, so a failed reset brings a box but the
// update still counts as done.
TEST_F(UpdateRunTest, FailedResetIsToldAndTheWaitGoesOn)
{
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 2, true);
    web.Page(QStringLiteral("/defaultsettings.html"), QStringLiteral("var sessionKey='123456789';"));
    // The key page answers as usual and just the reset request itself breaks off, so the failure
    // falls on the last step.
    web.replies[QStringLiteral("/restoreinfo.cgi?sessionKey=123456789")] = {
        FakeWebClient::Reply::Kind::Socket, {}, 104};
    RevBUpToLoaded();
    Say(" > ");
    // The wait stays at its full length of two restarts even though the reset did not go through.
    Pass(240000);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
    EXPECT_EQ(dialogs.boxes, QStringList{QStringLiteral("AutoUpdateKmaKmb: Не удалось сбросить в дефолт")});
}

// Each way an update fails: its box, nothing left running, no package left behind, one end.
TEST_F(UpdateRunTest, EveryFailureEndsWithItsBoxAndDeletesThePackages)
{
    struct Case
    {
        const char* name;
        QString type;
        std::function<void(UpdateRunTest&)> script;
        QStringList boxes;
    };
    const QString revB = QStringLiteral("KMA-RG:rev.B");
    const QString kma = QStringLiteral("KMA-RG");
    const auto openWrtFetched = [](UpdateRunTest& t) {
        t.Pass(90000);
        t.OpenWrtLogin();
        t.Fetch(QStringLiteral("upgrader.tgz"));
        t.Fetch(QStringLiteral("firmware.tgz"));
    };
    const std::vector<Case> cases = {
        {"telnet never opens",
         revB,
         [](UpdateRunTest& t) {
             for (int i = 0; i < 4; ++i) {
                 t.Run().OnTelnetError(TelnetErrorKind::Connect, 111);
                 t.Pass(30000);
             }
             EXPECT_EQ(t.telnet.opens.size(), 4);
         },
         {kTelnetBox}},
        {"telnet connection attempts time out", revB, [](UpdateRunTest& t) { t.Pass(4 * 60000); }, {kTelnetBox}},
        {"console never speaks",
         revB,
         [](UpdateRunTest& t) {
             t.Connect();
             t.Pass(60000);
         },
         {kStallBox}},
        {"connection keeps dropping",
         revB,
         [](UpdateRunTest& t) {
             for (int i = 0; i < 4; ++i) {
                 t.Connect();
                 t.Run().OnTelnetError(TelnetErrorKind::Disconnect, 1);
             }
         },
         {kTelnetBox}},
        {"no TFTP port binds",
         revB,
         [](UpdateRunTest& t) {
             t.udp.takeAll = true;
             for (int i = 0; i < 4; ++i) {
                 t.Connect();
                 t.Say("Login: ");
                 t.Say("Password: ");
             }
             EXPECT_EQ(t.udp.binds.size(), 40);
         },
         {kTelnetBox}},
        {"rev.B tftp timeout",
         revB,
         [](UpdateRunTest& t) {
             t.RevBLogin();
             t.Say("tftp: timeout\r\n > ");
             EXPECT_EQ(t.view.status, QStringLiteral("Ошибка: Не удалось загрузить файлы по TFTP"));
         },
         {QStringLiteral("Ошибка загрузки по TFTP: Не удалось загрузить файлы по TFTP.")}},
        {"client stops acknowledging",
         revB,
         [](UpdateRunTest& t) {
             t.RevBLogin();
             t.Run().OnDatagram(Rrq(kRevBFile), kClient);
             t.Pass(4 * 3000);
             EXPECT_EQ(t.udp.sent.size(), 5) << "the block and four resends";
         },
         {kTftpBox}},
        {"file not served",
         revB,
         [](UpdateRunTest& t) {
             t.RevBLogin();
             t.Run().OnDatagram(Rrq(QStringLiteral("../etc/passwd")), kClient);
         },
         {QStringLiteral("Ошибка обновления: Файл обновления не найден"),
          QStringLiteral("AutoUpdateKmaKmb: ") + QDir(QDir::tempPath()).filePath(QStringLiteral("X"))}},
        {"file too large for TFTP",
         revB,
         [](UpdateRunTest& t) {
             t.RevBLogin();
             const QString big = t.Served(QStringLiteral("big.bin"));
             {
                 QFile f(big);
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                 ASSERT_TRUE(f.resize(TftpServer::kMaxFileBytes + 1)); // sparse
             }
             const qsizetype before = t.udp.sent.size();
             t.Run().OnDatagram(Rrq(QStringLiteral("big.bin")), kClient);
             QFile::remove(big);
             // The terminal's loader hears it at once instead of waiting out its own time-out.
             ASSERT_EQ(t.udp.sent.size(), before + 1);
             EXPECT_EQ(t.udp.sent.last().first.left(4), QByteArray("\0\5\0\3", 4));
             EXPECT_TRUE(t.udp.sent.last().first.contains("File too large"));
         },
         {QStringLiteral("Ошибка обновления: Файл обновления слишком велик для передачи по TFTP (больше 33553408 "
                         "байт)")}},
        {"stall after the command",
         revB,
         [](UpdateRunTest& t) {
             t.RevBLogin();
             t.Pass(60000);
         },
         {kStallBox}},
        {"loader silent after the transfer",
         revB,
         [](UpdateRunTest& t) {
             t.RevBLogin();
             t.Fetch(kRevBFile);
             t.Pass(60000);
             EXPECT_EQ(t.ends, 0) << "the transfer was progress";
             t.Pass(60000);
         },
         {kStallBox}},
        {"unpack error",
         kma,
         [&](UpdateRunTest& t) {
             openWrtFetched(t);
             t.Say("Error unpacking firmware, upgrade aborted\r\n");
         },
         {kTftpBox}},
        {"incorrect CRC",
         kma,
         [&](UpdateRunTest& t) {
             openWrtFetched(t);
             t.Say("Incorrect CRC\r\nroot@OpenWrt:~# ");
         },
         {QStringLiteral("Ошибка обновления: Incorrect CRC")}},
        {"flash fails after it began",
         kma,
         [&](UpdateRunTest& t) {
             openWrtFetched(t);
             t.Say("Upgrading firmware\r\n");
             t.Say("stage 1: Error upgrading firmware\r\nroot@OpenWrt:~# ");
             EXPECT_EQ(t.telnet.sent.last(), QByteArray("/tmp/busybox reboot\r\n"));
             t.Pass(119000);
             EXPECT_EQ(t.ends, 0) << "the terminal gets its restart wait";
             t.Pass(1000);
             EXPECT_FALSE(t.Run().Stages().contains(QStringLiteral("Устройство перезагружено")));
         },
         {QStringLiteral("Ошибка обновления: stage 1: Error upgrading firmware")}},
        {"flash stalls",
         kma,
         [&](UpdateRunTest& t) {
             openWrtFetched(t);
             t.Say("Upgrading firmware\r\n");
             t.Pass(60000);
         },
         {kStallBox}},
        {"login refused",
         revB,
         [](UpdateRunTest& t) {
             t.Connect();
             t.Say("Login: ");
             t.Say("Password: ");
             t.Say("Login incorrect\r\nLogin: ");
         },
         {QStringLiteral("Ошибка подключения по Telnet: Терминал не принял пароль telnet.\nПроверьте пароль в "
                         "настройках программы.")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StartNextCase(k.type);
        k.script(*this);
        ASSERT_EQ(ends, 1);
        EXPECT_EQ(outcome.result, UpdateOutcome::Result::Failed);
        QStringList expected = k.boxes;
        // The path box names the folder of this run.
        for (QString& b : expected)
            if (b.endsWith(QLatin1String("/X")))
                b = QStringLiteral("AutoUpdateKmaKmb: ") + Served(QStringLiteral("../etc/passwd"));
        EXPECT_EQ(dialogs.boxes, expected);
        EXPECT_EQ(outcome.caption + QStringLiteral(": ") + outcome.text, expected.value(0));
        EXPECT_FALSE(AnyPackageLeft());
        EXPECT_FALSE(telnet.open);
        EXPECT_EQ(udp.bound, 0);
        EXPECT_FALSE(timer.at.has_value()) << "nothing left to fire";
        EXPECT_FALSE(host.next.Visible);
    }
}

TEST_F(UpdateRunTest, MissingPackageStopsBeforeAnythingStarts)
{
    QFile::remove(firmware.filePath(QStringLiteral("upgrader")));
    Use(QStringLiteral("KMA-RG"), 5, 0);
    Start();
    ASSERT_EQ(ends, 1);
    EXPECT_TRUE(web.targets.isEmpty()) << "telnet was not switched on";
    EXPECT_TRUE(telnet.opens.isEmpty());
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].startsWith(QStringLiteral("Ошибка обновления: Не найден файл обновления:\n")));
    EXPECT_TRUE(dialogs.boxes[0].endsWith(QStringLiteral("/upgrader")));
}

TEST_F(UpdateRunTest, SettingsPageWithoutEitherFormEndsWithABox)
{
    Use(QStringLiteral("KMA-RG"), 5, 0);
    web.Page(QStringLiteral("/cgi-bin/webif/user/system-settings.sh"), QStringLiteral("nothing here"));
    Start();
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Failed);
    EXPECT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(web.posts.isEmpty());
    EXPECT_TRUE(telnet.opens.isEmpty());
    EXPECT_TRUE(host.back.Visible);
}

TEST_F(UpdateRunTest, StopMidTransferReleasesEverythingWithoutABox)
{
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
    Start();
    RevBLogin();
    Run().OnDatagram(Rrq(kRevBFile), kClient);
    ASSERT_TRUE(AnyPackageLeft());
    Run().Stop();
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Stopped);
    EXPECT_FALSE(AnyPackageLeft());
    EXPECT_FALSE(telnet.open);
    EXPECT_EQ(udp.bound, 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_FALSE(timer.at.has_value());
    Run().Stop();
    Pass(200000);
    EXPECT_EQ(ends, 1);
}

// Uses the same object twice without run.reset(), so attempts, console state and stages of the
// first update have to be cleared by Start.
TEST_F(UpdateRunTest, SecondUpdateStartsAfresh)
{
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
    RevBUpToLoaded();
    Say(" > ");
    Pass(120000);
    ASSERT_EQ(outcome.result, UpdateOutcome::Result::Updated);
    // Cleared so that index 2 is again the command after user name and password.
    telnet.sent.clear();
    RevBUpToLoaded();
    EXPECT_TRUE(telnet.sent.value(2).startsWith("tftp -g"));
    Say(" > ");
    // 119 seconds into the second wait the count must still be 1, which shows that no deadline of
    // the first update was left over.
    Pass(119000);
    EXPECT_EQ(ends, 1);
    Pass(1000);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
}

TEST_F(UpdateRunTest, RefusedConnectionsAreRetriedEveryThirtySeconds)
{
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
    Start();
    Run().OnTelnetError(TelnetErrorKind::Connect, 111);
    Pass(29999);
    EXPECT_EQ(telnet.opens.size(), 1);
    Pass(1);
    EXPECT_EQ(telnet.opens.size(), 2);
    Run().OnTelnetConnected();
    EXPECT_EQ(Run().TelnetAttempts(), 1);
    Pass(1000);
    Say("Login: ");
    EXPECT_EQ(telnet.sent.value(0), QByteArray("admin\r\n"));
    EXPECT_EQ(ends, 0);
}

TEST_F(UpdateRunTest, OtherTypesAreNotUpdated)
{
    Use(QStringLiteral("KMB-RG"), 2, 8);
    Start();
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(dialogs.boxes,
              QStringList{QStringLiteral("AutoUpdateKmaKmb: Обновление ПО устройств данного типа не поддерживается")});
    EXPECT_TRUE(telnet.opens.isEmpty());
}

} // namespace

namespace {

// The window closes while the enabling's requests wait (they serve events): the reboot accepted after
// that starts no wait, and nothing runs on.
TEST_F(UpdateRunTest, StopWhileTelnetIsBeingSwitchedOnStartsNothing)
{
    Use(QStringLiteral("KMA-RG"), 5, 0);
    web.Page(QStringLiteral("/cgi-bin/webif/user/system-settings.sh"), QStringLiteral("Сетевые сервисы"));
    web.Page(QStringLiteral("/cgi-bin/webif/user/system-netservices.sh"), QStringLiteral("ok"));
    web.Page(QStringLiteral("/cgi-bin/webif/user/config.sh?mode=save"), QStringLiteral("ok"));
    web.Page(QStringLiteral("/cgi-bin/webif/user/reboot.sh?reboot=1"), QStringLiteral("ok"));
    web.onFetch = [this](const QString& target) {
        if (target.startsWith(QLatin1String("/cgi-bin/webif/user/reboot.sh")))
            Run().Stop();
    };
    Start();
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Stopped);
    EXPECT_FALSE(timer.at.has_value());
    EXPECT_FALSE(Run().Stages().contains(QStringLiteral("Перезагружаем")));
    Pass(300000);
    EXPECT_TRUE(telnet.opens.isEmpty());
    EXPECT_FALSE(AnyPackageLeft());
    EXPECT_EQ(ends, 1);
}

} // namespace

namespace {

// With logging on, the log tells the dialogue step by step but never holds the telnet password.
TEST_F(UpdateRunTest, LogNeverHoldsTheTelnetPassword)
{
    QTemporaryDir logDir;
    // The log settings are shared by the whole process, so they are copied here and put back
    // below.
    const DiagState saved = Diag();
    Diag().LogEnabled = true;
    Diag().folder = logDir.path();
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
    RevBUpToLoaded();
    Say(" > ");
    Pass(120000);
    // Restored before the first fatal assertion of this body, so that a failure there does not
    // leave logging on for the tests that follow.
    Diag() = saved;
    QFile log(QDir(logDir.path()).filePath(QStringLiteral("Log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // The log is UTF-16, two bytes for each code unit, hence half the byte count as the length.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // These two lines prove that the dialogue was logged at all. Without them an empty log would
    // pass the password test.
    EXPECT_TRUE(text.contains(QStringLiteral("Telnet Send: admin"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Telnet Send: reboot")));
    EXPECT_FALSE(text.contains(QStringLiteral("lemonpie")));
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
}

} // namespace

namespace {

// Console text is no progress: a console that chatters or trickles ends in the stall box within the bound
// of the stage it stalls in, as a silent one would.
TEST_F(UpdateRunTest, ChattyOrTricklingConsoleEndsInTheStallBoxWithinItsBound)
{
    struct Case
    {
        const char* name;
        QString type;
        std::function<void(UpdateRunTest&)> upTo; // brings the update to the stage that stalls
        QByteArray talk;                            // said again and again, `every` ms apart
        qint64 every;
        // The longest time the stage may last, counted from its start and whatever the console
        // says.
        qint64 bound;
    };
    const QString revB = QStringLiteral("KMA-RG:rev.B");
    const QString kma = QStringLiteral("KMA-RG");
    // One case for each stage with its own limit: waiting for the request, for a prompt, for the
    // loader after the transfer, and for the flash. In each, the text looks alive but holds no
    // prompt or marker.
    const Case cases[] = {
        {"retrying after the command", revB, [](UpdateRunTest& t) { t.RevBLogin(); }, "tftp: retrying...\r\n", 300,
         UpdateRun::kRequestBoundMs},
        {"trickle instead of a login prompt", revB, [](UpdateRunTest& t) { t.Connect(); }, "W", 1000,
         UpdateRun::kPromptBoundMs},
        {"trickle after the image was served", revB,
         [](UpdateRunTest& t) {
             t.RevBLogin();
             t.Fetch(kRevBFile);
         },
         ".", 1000, UpdateRun::kSilentWorkBoundMs},
        {"chatter while flashing", kma,
         [](UpdateRunTest& t) {
             t.Pass(90000);
             t.OpenWrtLogin();
             t.Fetch(QStringLiteral("upgrader.tgz"));
             t.Fetch(QStringLiteral("firmware.tgz"));
             t.Say("Upgrading firmware\r\n");
         },
         "Writing mtd block\r\n", 300, UpdateRun::kFlashBoundMs},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StartNextCase(k.type);
        k.upTo(*this);
        ASSERT_EQ(ends, 0);
        // The clock carries on from case to case, so the time is measured from here.
        const qint64 from = clock.NowMs();
        // The ten minutes keep the loop finite if a console that goes on talking should hold the
        // run open.
        while (ends == 0 && clock.NowMs() - from < 10 * 60000)
            Say(k.talk, k.every);
        ASSERT_EQ(ends, 1) << "still running after ten minutes of console text";
        // Time moves in steps of k.every, so the loop may notice the end up to one step late.
        EXPECT_LE(clock.NowMs() - from, k.bound + k.every);
        EXPECT_EQ(dialogs.boxes, QStringList{kStallBox});
        EXPECT_FALSE(AnyPackageLeft());
    }
}

// The console's words are read as a stream: however the terminal cuts them, prompts are answered and
// markers seen.
TEST_F(UpdateRunTest, PromptsAndMarkersAreFoundWhateverTheCutting)
{
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
    Start();
    Connect();
    for (char c : QByteArray("\r\nLogin: "))
        Say(QByteArray(1, c), 100);
    Pass(300);
    ASSERT_EQ(telnet.sent.value(0), QByteArray("admin\r\n")) << "a slow console is answered";
    for (char c : QByteArray("Password: "))
        Say(QByteArray(1, c), 100);
    Pass(300);
    Say("\r\n > ");
    ASSERT_TRUE(telnet.sent.value(2).startsWith("tftp -g"));
    Fetch(kRevBFile);
    // The loader's last words and its prompt in one segment: the reboot goes out, the update succeeds.
    Say("Firmware successfully written\r\n > ");
    EXPECT_EQ(telnet.sent.value(3), QByteArray("reboot\r\n"));
    Pass(121000);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.join(u'\n').toStdString();
}

// Gives an empty string when the log cannot be opened, so a test must also look for text it
// expects and not just for text that should be absent.
QString ReadLog(const QString& folder)
{
    QFile log(QDir(folder).filePath(QStringLiteral("Log.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = log.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// The console echoes the password in pieces (two segments, or a byte at a time): no piece of it reaches
// Log.txt.
TEST_F(UpdateRunTest, PasswordEchoedInPiecesNeverReachesTheLog)
{
    const QList<QList<QByteArray>> echoes = {{"lemon", "pie\r\n > "}, {"l", "e", "m", "o", "n", "p", "i", "e", "\r\n > "}};
    for (const QList<QByteArray>& echo : echoes) {
        QTemporaryDir logDir;
        const DiagState saved = Diag();
        Diag().LogEnabled = true;
        Diag().folder = logDir.path();
        run.reset();
        telnet = FakeTelnetLink();
        Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
        Start();
        Connect();
        Say("Login: ");
        Say("Password: ");
        for (const QByteArray& piece : echo)
            Say(piece, 10);
        Pass(300);
        Run().Stop();
        Diag() = saved;
        const QString text = ReadLog(logDir.path());
        EXPECT_TRUE(telnet.sent.value(2).startsWith("tftp -g")) << "the prompt after the echo was answered";
        EXPECT_TRUE(text.contains(QStringLiteral("********"))) << text.toStdString();
        for (const char* piece : {"lemo", "emon", "monp", "onpi", "npie"})
            EXPECT_FALSE(text.contains(QLatin1String(piece))) << piece << "\n" << text.toStdString();
    }
}

// The page shows the step in hand and the time left in the fixed waits; at the end the versions.
TEST_F(UpdateRunTest, StepsTimeLeftAndVersionsAreShown)
{
    Use(QStringLiteral("KMA-RG"), 5, 0);
    session.Catalogue.KmaRgEntry.Version = {6, 1, 2};
    TelnetPages();
    Start();
    EXPECT_EQ(view.steps, (QStringList{QStringLiteral("1/5 Включение Telnet"),
                                       QStringLiteral("2/5 Перезагрузка устройства")}));
    EXPECT_EQ(view.timeLeft, 90);
    Pass(30000);
    EXPECT_EQ(view.timeLeft, 60);
    Pass(60000);
    EXPECT_EQ(view.timeLeft, -1) << "no fixed wait while connecting";
    EXPECT_EQ(view.steps.last(), QStringLiteral("3/5 Подключение по Telnet"));
    OpenWrtLogin();
    EXPECT_EQ(view.steps.last(), QStringLiteral("4/5 Загрузка и запись ПО"));
    Fetch(QStringLiteral("upgrader.tgz"));
    Fetch(QStringLiteral("firmware.tgz"));
    Say("Upgrading firmware\r\n");
    Say("Update successfull\r\nroot@OpenWrt:~# ");
    EXPECT_EQ(view.steps.last(), QStringLiteral("5/5 Перезапуск устройства"));
    EXPECT_EQ(view.timeLeft, 120);
    Pass(100000);
    EXPECT_EQ(view.timeLeft, 20);
    EXPECT_TRUE(view.before.isEmpty()) << "the versions come at the end";
    Pass(20000);
    ASSERT_EQ(outcome.result, UpdateOutcome::Result::Updated);
    EXPECT_EQ(view.timeLeft, -1);
    EXPECT_EQ(view.before, QStringLiteral("5.0"));
    EXPECT_EQ(view.after, QStringLiteral("6.1.2"));

    // rev.B with the factory reset: four steps, the fourth with its own wait.
    run.reset();
    view = RecordingUpdateView();
    web.Page(QStringLiteral("/defaultsettings.html"), QStringLiteral("var sessionKey='123456789';"));
    web.Page(QStringLiteral("/restoreinfo.cgi?sessionKey=123456789"), QStringLiteral("ok"));
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 9, true);
    RevBUpToLoaded();
    Say(" > ");
    Pass(125000);
    EXPECT_EQ(view.steps, (QStringList{QStringLiteral("1/4 Подключение по Telnet"),
                                       QStringLiteral("2/4 Загрузка и запись ПО"),
                                       QStringLiteral("3/4 Перезапуск устройства"),
                                       QStringLiteral("4/4 Сброс параметров")}));
    EXPECT_EQ(view.timeLeft, 115);
}

// The package copies are noted in the working folder while the update runs, and the note goes with them.
TEST_F(UpdateRunTest, PackagesAreNotedWhileTheUpdateRuns)
{
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
    Start();
    const QString note = QDir(work.path()).filePath(PackageRecord::kListName);
    ASSERT_TRUE(QFile::exists(note));
    QFile f(note);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kRevBFile.toUtf8() + '\n');
    f.close();
    RevBLogin();
    Fetch(kRevBFile);
    Say("Firmware successfully written\r\n");
    Say(" > ");
    Pass(1000);
    EXPECT_FALSE(QFile::exists(note)) << "gone with the packages";
    Pass(120000);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

// Another host at the TFTP port during an update: its read requests (even for a missing file) and its
// ACKs are refused and end nothing; the terminal gets its image and the update finishes.
TEST_F(UpdateRunTest, StrangerAtTheTftpPortChangesNothing)
{
    Use(QStringLiteral("KMA-RG:rev.B"), 3, 12);
    Start();
    RevBLogin();
    const TftpPeer stranger{QStringLiteral("192.168.0.66"), 40000};
    Run().OnDatagram(Rrq(QStringLiteral("missing.bin")), stranger);
    Run().OnDatagram(Rrq(kRevBFile), stranger);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_FALSE(Run().Tftp().TransferActive());
    Run().OnDatagram(Rrq(kRevBFile), kClient);
    Run().OnDatagram(Ack(1), stranger);
    EXPECT_EQ(Run().Tftp().BlockNumber(), 1);
    for (const auto& [bytes, to] : udp.sent) {
        if (to == stranger) {
            EXPECT_EQ(bytes.left(4), QByteArray("\x00\x05\x00\x05", 4)) << "only refusals to the stranger";
        }
    }
    udp.sent.clear();
    ASSERT_EQ(Fetch(kRevBFile).size(), 704);
    Say("Firmware successfully written\r\n");
    Say(" > ");
    Pass(120000);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
}

} // namespace

namespace {

using State = UpdateRun::State;

const char* Name(State s)
{
    static const char* const names[] = {"Idle",    "EnableAsked", "EnablingTelnet", "WebReboot", "Telnet",
                                        "Restart", "ResetAsked",  "Resetting",      "ResetWait", "Ended"};
    return names[int(s)];
}

// Everything of a run that an event could change, to see that one changed nothing.
struct Trace
{
    State state;
    int ends;
    QStringList stages, boxes, targets, opens, steps;
    qsizetype sentTelnet, sentUdp;
    std::optional<qint64> timerAt;
    int position, timeLeft;
    bool operator==(const Trace&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Trace& t)
{
    return os << Name(t.state) << " ends " << t.ends << " stages " << t.stages.join(u'|').toStdString() << " boxes "
              << t.boxes.join(u'|').toStdString() << " web " << t.targets.size() << " opens " << t.opens.size()
              << " sent " << t.sentTelnet << "/" << t.sentUdp << " timer " << (t.timerAt ? *t.timerAt : -1) << " at "
              << t.position << " left " << t.timeLeft;
}

class UpdateRunTableTest : public UpdateRunTest
{
public:
    Trace Now()
    {
        return Trace{Run().CurrentState(), ends,         Run().Stages(), dialogs.boxes,
                     web.targets,          telnet.opens, view.steps,     telnet.sent.size(),
                     udp.sent.size(),      timer.at,     view.position,  view.timeLeft};
    }
    void Fresh()
    {
        run.reset();
        ends = 0;
        outcome = {};
        dialogs.Clear();
        telnet = FakeTelnetLink();
        udp = FakeDatagramEndpoint();
        web = FakeWebClient();
        view = RecordingUpdateView();
        webSteps = ManualWebSteps();
        holdWebSteps = false;
        TelnetPages();
        web.Page(QStringLiteral("/defaultsettings.html"), QStringLiteral("var sessionKey='123456789';"));
        web.Page(QStringLiteral("/restoreinfo.cgi?sessionKey=123456789"), QStringLiteral("ok"));
    }
    // Every way the run reaches `state` from the page's entry; `stopInside` stops it from inside the web
    // request of that target instead, and tells in which state the stop came.
    void Reach(State state, const QString& stopInside = QString())
    {
        Fresh();
        if (!stopInside.isEmpty()) {
            web.onFetch = [this, stopInside](const QString& target) {
                if (target == stopInside && !stoppedIn) {
                    stoppedIn = Run().CurrentState();
                    Run().Stop();
                }
            };
        }
        const QString revB = QStringLiteral("KMA-RG:rev.B");
        switch (state) {
        case State::EnableAsked:
            Use(QStringLiteral("KMA-RG"), 5, 0);
            holdWebSteps = true;
            Start();
            break;
        case State::EnablingTelnet:
        case State::WebReboot:
            Use(QStringLiteral("KMA-RG"), 5, 0);
            Start();
            Pass(10500);
            break;
        case State::Telnet:
            Use(revB, 3, 12);
            Start();
            RevBLogin();
            break;
        case State::Restart:
            Use(revB, 3, 12);
            RevBUpToLoaded();
            Say(" > ");
            Pass(5500);
            break;
        case State::ResetAsked:
        case State::Resetting:
        case State::ResetWait:
            Use(revB, 3, 9, true);
            RevBUpToLoaded();
            Say(" > ");
            holdWebSteps = state == State::ResetAsked;
            Pass(state == State::ResetWait ? 125500 : 120000);
            break;
        case State::Idle:
        case State::Ended:
            break;
        }
    }

    std::optional<State> stoppedIn;
};

// A stop in each state that runs: everything released, no box, one end; nothing that comes after it (the
// posted web step, a timer, a late socket report, the time of the waits) starts anything again.
TEST_F(UpdateRunTableTest, StopInEveryStateEndsItAndNothingRunsOn)
{
    struct Case
    {
        State state;
        QString stopInside; // stopped from inside this web request
    };
    const QList<Case> cases = {
        {State::EnableAsked, {}},
        {State::EnablingTelnet, QStringLiteral("/cgi-bin/webif/user/system-settings.sh")},
        {State::EnablingTelnet, QStringLiteral("/cgi-bin/webif/user/config.sh?mode=save")},
        {State::WebReboot, {}},
        {State::Telnet, {}},
        {State::Restart, {}},
        {State::ResetAsked, {}},
        {State::Resetting, QStringLiteral("/defaultsettings.html")},
        {State::ResetWait, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(Name(k.state)) + " " + k.stopInside.toStdString());
        stoppedIn.reset();
        Reach(k.state, k.stopInside);
        if (k.stopInside.isEmpty()) {
            ASSERT_EQ(Run().CurrentState(), k.state);
            EXPECT_TRUE(Run().Running());
            EXPECT_EQ(ends, 0);
            Run().Stop();
        } else {
            ASSERT_EQ(stoppedIn, k.state);
        }
        ASSERT_EQ(ends, 1);
        EXPECT_EQ(outcome.result, UpdateOutcome::Result::Stopped);
        EXPECT_EQ(Run().CurrentState(), State::Ended);
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.join(u'\n').toStdString();
        EXPECT_FALSE(AnyPackageLeft());
        EXPECT_FALSE(telnet.open);
        EXPECT_EQ(udp.bound, 0);
        EXPECT_FALSE(timer.at.has_value());

        const Trace stopped = Now();
        holdWebSteps = false;
        RunWebSteps();
        Run().OnWebStep();
        Run().OnTimer();
        Run().Stop();
        Run().OnTelnetConnected();
        Run().OnTelnetData("Login: ");
        Run().OnTelnetError(TelnetErrorKind::Disconnect, 1);
        Run().OnDatagram(Rrq(kRevBFile), kClient);
        clock.Advance(300000);
        Run().OnTimer();
        EXPECT_EQ(Now(), stopped);
        if (k.state == State::EnablingTelnet) {
            EXPECT_FALSE(Run().Stages().contains(QStringLiteral("Перезагружаем")));
            EXPECT_NE(view.maximum, 90) << "the reboot accepted after the stop starts no wait";
        }
    }
}

// The timer fires before anything is due: nothing is taken, the run stays where it is and arms for the
// same deadline, and then goes on as if the firing had not been. While a web step is asked for or runs
// the timer is not armed at all, and a firing then takes nothing either.
TEST_F(UpdateRunTableTest, TimerFiringEarlyTakesNothing)
{
    for (const State state :
         {State::EnableAsked, State::WebReboot, State::Telnet, State::Restart, State::ResetAsked, State::ResetWait}) {
        SCOPED_TRACE(Name(state));
        Reach(state);
        ASSERT_EQ(Run().CurrentState(), state);
        const bool webStep = state == State::EnableAsked || state == State::ResetAsked;
        EXPECT_EQ(timer.at.has_value(), !webStep);
        if (timer.at) {
            ASSERT_GT(*timer.at, clock.NowMs());
        }
        const Trace before = Now();
        Run().OnTimer();
        clock.Advance(webStep ? 3000 : 0);
        Run().OnTimer();
        Run().OnTimer();
        Trace after = Now();
        EXPECT_EQ(after, before);
        if (state == State::WebReboot || state == State::Restart || state == State::ResetWait) {
            // The next second of the wait comes when it is due, not before.
            Pass(*timer.at - clock.NowMs() - 1);
            EXPECT_EQ(view.position, before.position);
            Pass(1);
            EXPECT_EQ(view.position, before.position + 1);
        }
    }
}

// A web step asked for while time passes: its wait's deadlines are taken only once the step has ended,
// and then the wait runs its whole length from where it stood.
TEST_F(UpdateRunTableTest, TheResetWaitCountsOnceTheResetHasReturned)
{
    Reach(State::ResetAsked);
    ASSERT_EQ(webSteps.posted, 1);
    EXPECT_TRUE(web.targets.filter(QStringLiteral("restoreinfo")).isEmpty()) << "not inside the timer's tick";
    EXPECT_EQ(view.timeLeft, 120);
    clock.Advance(3000);
    Run().OnTimer();
    EXPECT_EQ(view.position, 0);
    EXPECT_FALSE(timer.at.has_value());
    holdWebSteps = false;
    RunWebSteps();
    EXPECT_EQ(Run().CurrentState(), State::ResetWait);
    EXPECT_EQ(web.targets.filter(QStringLiteral("restoreinfo")).size(), 1);
    Pass(0);
    EXPECT_EQ(view.position, 1) << "the first second was due when the reset returned";
    Pass(118999);
    EXPECT_EQ(ends, 0);
    Pass(1);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Updated);
    EXPECT_EQ(Run().Stages().count(QStringLiteral("Устройство перезагружено")), 2);
}

// Events that a state does not take change nothing: a console or a datagram before the console is open
// or after its end, a second start, a web step delivered twice or while its own requests run, a timer
// firing inside a web step.
TEST_F(UpdateRunTableTest, EventsAStateDoesNotTakeAreLetGo)
{
    struct Case
    {
        const char* name;
        State state;
        std::function<void(UpdateRunTableTest&)> poke;
    };
    const auto strays = [](UpdateRunTableTest& t) {
        t.Run().Start();
        t.Run().OnTelnetConnected();
        t.Run().OnTelnetData("OpenWrt login: ");
        t.Run().OnTelnetError(TelnetErrorKind::Connect, 111);
        t.Run().OnDatagram(Rrq(QStringLiteral("firmware.tgz")), kClient);
    };
    const std::vector<Case> cases = {
        {"before the enabling", State::EnableAsked, strays},
        {"in the reboot wait", State::WebReboot,
         [&](UpdateRunTableTest& t) {
             strays(t);
             t.Run().OnWebStep();
         }},
        {"a web step at the console", State::Telnet, [](UpdateRunTableTest& t) { t.Run().OnWebStep(); }},
        {"a second start at the console", State::Telnet, [](UpdateRunTableTest& t) { t.Run().Start(); }},
        {"in the restart wait", State::Restart,
         [](UpdateRunTableTest& t) {
             t.Run().Start();
             t.Run().OnWebStep();
             t.Run().OnTelnetConnected();
             t.Run().OnTelnetError(TelnetErrorKind::Disconnect, 1);
             t.Run().OnTelnetData("OpenWrt login: ");
         }},
        {"before the reset", State::ResetAsked, strays},
        {"in the wait after the reset", State::ResetWait,
         [&](UpdateRunTableTest& t) {
             strays(t);
             t.Run().OnWebStep();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Reach(k.state);
        ASSERT_EQ(Run().CurrentState(), k.state);
        const int posted = webSteps.posted;
        const Trace before = Now();
        k.poke(*this);
        EXPECT_EQ(Now(), before);
        EXPECT_EQ(webSteps.posted, posted);
    }

    // Inside the enabling's requests the same step delivered again and the timer run nothing twice; the
    // run goes on into its reboot wait.
    Fresh();
    Use(QStringLiteral("KMA-RG"), 5, 0);
    int inside = 0;
    web.onFetch = [&](const QString&) {
        ++inside;
        EXPECT_EQ(Run().CurrentState(), State::EnablingTelnet);
        Run().OnWebStep();
        Run().OnTimer();
        EXPECT_FALSE(timer.at.has_value());
    };
    Start();
    EXPECT_EQ(inside, web.targets.size());
    EXPECT_EQ(web.targets.count(QStringLiteral("/cgi-bin/webif/user/system-settings.sh")), 1);
    EXPECT_EQ(Run().CurrentState(), State::WebReboot);
    EXPECT_EQ(view.maximum, 90);
    Pass(90000);
    EXPECT_EQ(Run().CurrentState(), State::Telnet);
    EXPECT_EQ(telnet.opens.size(), 1);
}

// Stopped and started again while the enabling's first request waits: what that old step still reports,
// and its end, belong to the stopped run and touch nothing of the new one.
TEST_F(UpdateRunTableTest, AnOldWebStepsEndLeavesANewStartAlone)
{
    Fresh();
    Use(QStringLiteral("KMA-RG"), 5, 0);
    int fetches = 0;
    web.onFetch = [&](const QString&) {
        if (++fetches == 1) {
            Run().Stop();
            Run().Start();
            EXPECT_EQ(Run().CurrentState(), State::EnableAsked);
        }
    };
    Start();
    EXPECT_EQ(ends, 1) << "the stopped run ended once";
    EXPECT_EQ(outcome.result, UpdateOutcome::Result::Stopped);
    ASSERT_EQ(Run().CurrentState(), State::WebReboot);
    EXPECT_EQ(web.targets.count(QStringLiteral("/cgi-bin/webif/user/system-settings.sh")), 2);
    EXPECT_EQ(Run().Stages(), (QStringList{QStringLiteral("Включаем Telnet"), QStringLiteral("Перезагружаем")}))
        << "only the new run's texts";
    EXPECT_EQ(view.steps.count(QStringLiteral("2/5 Перезагрузка устройства")), 1);
    Pass(89000);
    EXPECT_EQ(view.position, 89);
    EXPECT_TRUE(telnet.opens.isEmpty());
    Pass(1000);
    EXPECT_EQ(telnet.opens.size(), 1);
    EXPECT_EQ(ends, 1);
}

} // namespace
