#include "TftpServeProcess.h"
#include "FirmwareFolder.h"
#include "SimRunner.h"
#include "core/session/Settings.h"
#include "core/update/telnet/TelnetDialogue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace {

using Kind = TelnetAction::Kind;

// Used both for the file put in the served folder and for the name given to the dialogue, so the
// two cannot drift apart.
const QString kRevBFile = QStringLiteral("kma-rg-revb-r3.14.2.22.fw.bin");

// Packages as the TFTP server serves them, small: the upgrader with its run.sh, the firmware archive and
// the rev.B image, each carrying the version the terminal reports after its reboot.
struct Packages : FirmwareFolder
{
    Packages()
        : FirmwareFolder({QStringLiteral("upgrader.tgz"), QStringLiteral("firmware.tgz"), kRevBFile, 3000, 5000})
    {
    }
};

// What the driver saw of one update dialogue with a simulated terminal's console.
struct Transcript
{
    // False means that Drive returned before any exchange, with the other fields still at their
    // defaults.
    bool connected = false;
    QStringList statuses;
    QStringList failures;  // "caption|text"
    QString rebootFailure; // the flash error a reboot carried, if any
    bool rebootSent = false;
    bool flashStarted = false;
    // Everything the terminal sent, in order; the tests search it and print it when an expectation
    // fails.
    QByteArray received;
};

// A minimal driver: feeds every read to the dialogue and carries out its actions at once (the pauses
// are the real driver's business), with the given TFTP server bound on LoggedIn.
Transcript Drive(TelnetDialogue& dialogue, quint16 telnetPort, quint16 tftpPort, int limitMs = 15000)
{
    Transcript t;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), telnetPort);
    if (!socket.waitForConnected(3000))
        return t;
    t.connected = true;
    QElapsedTimer clock;
    clock.start();
    bool closed = false;
    // Three things end the loop: a CloseTelnet action, a lost connection with nothing left to
    // read, or the time limit. The limit is checked between waits of at most 200 ms, so the
    // overrun stays small.
    while (!closed && clock.elapsed() < limitMs) {
        // Bytes already buffered are taken first: waitForReadyRead waits for new data and would
        // not report them. This also saves the last output of a terminal that has closed the
        // connection.
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(200)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        const QByteArray chunk = socket.readAll();
        t.received += chunk;
        for (const TelnetAction& a : dialogue.Feed(chunk)) {
            switch (a.kind) {
            case Kind::Send:
                socket.write(a.bytes);
                // No event loop runs here, so flush hands the bytes to the system now and not at
                // the next wait.
                socket.flush();
                break;
            case Kind::LoggedIn:
                dialogue.SetTftpEndpoint(QStringLiteral("127.0.0.1"), tftpPort);
                break;
            case Kind::Status:
                t.statuses << a.text;
                break;
            case Kind::FlashStarted:
                t.flashStarted = true;
                break;
            case Kind::RebootSent:
                t.rebootSent = true;
                // Empty when the flash went well, as the successful cases below expect.
                t.rebootFailure = a.text;
                break;
            case Kind::Failed:
                t.failures << a.caption + u'|' + a.text;
                break;
            case Kind::CloseTelnet:
                socket.disconnectFromHost();
                // This ends the outer loop only; the remaining actions of the same batch are still
                // carried out.
                closed = true;
                break;
            default:
                break;
            }
        }
    }
    return t;
}

// Polls `done` every 20 ms. The sleep blocks this thread without handling its events, so the
// condition must come true through work done elsewhere.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done())
            return true;
        QThread::msleep(20);
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
}

std::unique_ptr<SimRunner> Terminal(const QString& type, const QString& firmware, QJsonObject scenario)
{
    SimOptions o;
    o.type = type;
    o.firmware = firmware;
    o.timeScale = 0.01;
    o.scenario = scenario;
    return SimRunner::Start(o);
}

// True for any connection not made within a second, whether it was refused or timed out.
bool TelnetRefused(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    return !s.waitForConnected(1000);
}

// The rows are filled by position, so the order of the fields matters: first what is set up, then
// what is expected.
struct FaultCase
{
    const char* name;
    QString type;
    // Empty for a normal update; the scenario then gets no upgrade_fault at all.
    QString fault;
    QStringList failures;
    QString rebootFailure;
    bool rebootSent;
    // After a failed update this is the version the terminal started with, even in the stage 1
    // case, where the reboot is still sent.
    QString firmwareAfter;
};

TEST(ConsoleUpdate, FlashesAndReportsTheNewVersionAfterTheReboot)
{
    Packages packages;
    TftpServeProcess tftp(packages.dir.path());
    ASSERT_NE(tftp.port, 0) << tftp.err.toStdString();
    const Settings settings;
    const FaultCase cases[] = {
        {"KMA-RG", QStringLiteral("KMA-RG"), {}, {}, {}, true, QStringLiteral("6.1.1")},
        {"rev.B", QStringLiteral("KMA-RG:rev.B"), {}, {}, {}, true, QStringLiteral("3.14.2.22")},
        {"unpack error",
         QStringLiteral("KMA-RG"),
         QStringLiteral("unpack_error"),
         {QStringLiteral("Ошибка загрузки по TFTP|Не удалось загрузить файлы по TFTP\nНеобходимо закрыть программу и "
                         "попробовать снова")},
         {},
         false,
         QStringLiteral("5.0.2")},
        {"incorrect CRC",
         QStringLiteral("KMA-RG"),
         QStringLiteral("incorrect_crc"),
         {QStringLiteral("Ошибка обновления|Incorrect CRC")},
         {},
         false,
         QStringLiteral("5.0.2")},
        {"stage 1 error",
         QStringLiteral("KMA-RG"),
         QStringLiteral("stage1_error"),
         {},
         QStringLiteral("stage 1: Error upgrading firmware"),
         true,
         QStringLiteral("5.0.2")},
        {"rev.B tftp timeout",
         QStringLiteral("KMA-RG:rev.B"),
         QStringLiteral("tftp_timeout"),
         {QStringLiteral("Ошибка загрузки по TFTP|Не удалось загрузить файлы по TFTP.")},
         {},
         false,
         QStringLiteral("3.13.5.0")},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact match, so "KMA-RG:rev.B" is false here. It picks the starting version and
        // whether the LAN telnet checks apply.
        const bool openWrt = c.type == QLatin1String("KMA-RG");
        // With LAN telnet off the console would refuse the connection before the dialogue began.
        QJsonObject scenario{{QStringLiteral("lan_telnet"), true}};
        if (!c.fault.isEmpty())
            scenario.insert(QStringLiteral("upgrade_fault"), c.fault);
        // Each case has a terminal of its own, so its count of reboots starts anew; the TFTP
        // server is shared by them all.
        auto sim = Terminal(c.type, openWrt ? QStringLiteral("5.0.2") : QStringLiteral("3.13.5.0"), scenario);
        auto dialogue = TelnetDialogue::ForType(c.type, settings, kRevBFile);
        const Transcript t = Drive(*dialogue, sim->TelnetPort(), tftp.port);
        ASSERT_TRUE(t.connected);
        EXPECT_EQ(t.failures, c.failures) << t.received.constData();
        EXPECT_EQ(t.rebootSent, c.rebootSent) << t.received.constData();
        EXPECT_EQ(t.rebootFailure, c.rebootFailure);
        if (c.rebootSent) {
            // The reboot may finish after Drive has returned. Reading the version without this
            // wait could still give the old one.
            ASSERT_TRUE(WaitFor([&] { return sim->State().value(QStringLiteral("reboots")).toInt() == 1; }));
        }
        EXPECT_EQ(sim->State().value(QStringLiteral("firmware")).toString(), c.firmwareAfter);
        if (openWrt) {
            // The command line switched LAN telnet off in the saved configuration.
            EXPECT_FALSE(sim->State().value(QStringLiteral("lan_telnet")).toBool());
            // The saved switch shows on the port after a boot, so the cases without a reboot check
            // the configuration alone.
            if (c.rebootSent) {
                EXPECT_TRUE(TelnetRefused(sim->TelnetPort()));
            }
        }
    }
}

TEST(ConsoleUpdate, FlashStallLeavesTheTerminalSilent)
{
    Packages packages;
    TftpServeProcess tftp(packages.dir.path());
    ASSERT_NE(tftp.port, 0) << tftp.err.toStdString();
    auto sim = Terminal(
        QStringLiteral("KMA-RG"), QStringLiteral("5.0.2"),
        {{QStringLiteral("lan_telnet"), true}, {QStringLiteral("upgrade_fault"), QStringLiteral("flash_stall")}});
    auto dialogue = TelnetDialogue::ForType(QStringLiteral("KMA-RG"), Settings());
    // A silent terminal gives the dialogue no reason to close, so Drive runs to its limit: 2500 ms
    // here in place of 15000.
    const Transcript t = Drive(*dialogue, sim->TelnetPort(), tftp.port, 2500);
    EXPECT_TRUE(t.flashStarted);
    EXPECT_FALSE(t.rebootSent);
    EXPECT_TRUE(t.failures.isEmpty());
    EXPECT_FALSE(dialogue->Finished());
    // Both files went out before the terminal fell silent.
    tftp.Stop();
    // The server prints a line for each finished transfer, and Stop above has gathered them.
    EXPECT_TRUE(tftp.out.contains(QStringLiteral("upgrader.tgz"))) << tftp.out.toStdString();
    EXPECT_TRUE(tftp.out.contains(QStringLiteral("firmware.tgz"))) << tftp.out.toStdString();
}

TEST(ConsoleUpdate, ConsoleIsClosedUntilLanTelnetIsOnAtBoot)
{
    // KMA-RG leaves the factory with LAN telnet off.
    auto sim = Terminal(QStringLiteral("KMA-RG"), QStringLiteral("5.0.2"), {});
    // A connection to port 0 fails too, so this check makes the refusal below mean a closed
    // console and not a missing one.
    ASSERT_NE(sim->TelnetPort(), 0);
    EXPECT_TRUE(TelnetRefused(sim->TelnetPort()));
    // A closed console stays closed whatever the configuration says.
    auto closed = Terminal(QStringLiteral("KMA-RG:rev.B"), QString(), {{QStringLiteral("telnet_closed"), true}});
    EXPECT_TRUE(TelnetRefused(closed->TelnetPort()));
    // Terminals without a console have no telnet port.
    EXPECT_EQ(Terminal(QStringLiteral("KMB-RG"), QString(), {})->TelnetPort(), 0);
}

TEST(ConsoleUpdate, RefusedPasswordEndsTheDialogue)
{
    struct Case
    {
        QString type;
        // The password the simulated terminal accepts; the first dialogue uses default settings
        // and so offers a different one.
        QString scenarioPassword;
    };
    for (const Case& c : {Case{QStringLiteral("KMA-RG"), QStringLiteral("other")},
                          Case{QStringLiteral("KMA-RG:rev.B"), QStringLiteral("other")}}) {
        auto sim =
            Terminal(c.type, QString(),
                     {{QStringLiteral("lan_telnet"), true}, {QStringLiteral("telnet_password"), c.scenarioPassword}});
        auto dialogue = TelnetDialogue::ForType(c.type, Settings(), kRevBFile);
        // No TFTP server runs in this test. The first dialogue ends at the login and the second is
        // judged by CommandSent, so nothing has to answer on port 1.
        const Transcript t = Drive(*dialogue, sim->TelnetPort(), 1, 3000);
        EXPECT_EQ(t.failures.size(), 1) << c.type.toStdString() << t.received.constData();
        EXPECT_TRUE(t.received.contains("Login incorrect"));
        // The password the settings hold is accepted when the terminal has it.
        Settings mine;
        // Both passwords are set, so the case holds whichever of them the terminal's type logs in
        // with.
        mine.telnetRootPassword = mine.telnetAdminPassword = c.scenarioPassword;
        auto good = TelnetDialogue::ForType(c.type, mine, kRevBFile);
        const Transcript ok = Drive(*good, sim->TelnetPort(), 1, 1500);
        EXPECT_TRUE(good->CommandSent()) << ok.received.constData();
    }
}

} // namespace
