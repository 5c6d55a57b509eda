#include "FirmwareFolder.h"
#include "RecordingDialogs.h"
#include "SimRunner.h"
#include "UpdateDoubles.h"

#include "platform/CurlWebClient.h"
#include "platform/RealClock.h"
#include "platform/UpdateDriver.h"
#include "core/catalogue/FirmwareCatalogue.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/session/SessionWizardHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>

namespace {

const QString kRevBFile = QStringLiteral("kma-rg-revb-r3.14.2.22.fw.bin");
// Program time runs 50 times faster: the 90 s and 120 s waits take under 2.5 s, the terminal's 45 s
// reboot under 1 s.
constexpr double kScale = 0.02;

// The view that can act when a status text comes, as a user or a signal might.
class WatchingView : public RecordingUpdateView
{
public:
    // Records first, so a hook sees the view with this status already in it. An unset hook is
    // skipped, since calling an empty std::function throws.
    void SetStatus(const QString& text) override
    {
        RecordingUpdateView::SetStatus(text);
        if (onStatus)
            onStatus(text);
    }
    void SetProgress(int maximum, int position) override
    {
        RecordingUpdateView::SetProgress(maximum, position);
        if (onProgress)
            onProgress(maximum, position);
    }
    std::function<void(const QString&)> onStatus;
    std::function<void(int, int)> onProgress;
};

// One update of a simulated terminal by the real driver: sockets, TFTP server and timers on loopback.
struct Rig
{
    Rig(const QString& type, const QString& firmware, const QJsonObject& scenario)
    {
        SimOptions o;
        o.type = type;
        o.firmware = firmware;
        o.timeScale = kScale;
        o.scenario = scenario;
        sim = SimRunner::Start(o);
        // The program's scale has to match the simulator's, or the driver's waits could run out
        // before the terminal's reboot ends.
        SetProgramTimeScale(kScale);
        ParseFirmwareCatalogue(BuiltInCatalogue(), session.Catalogue);
        session.DevType = type;
        session.DevAddr = sim->Address();
        session.my_ip_addr = QStringLiteral("127.0.0.1");
        session.settings.httpPort = sim->Port();
        session.settings.telnetPort = sim->TelnetPort();
        session.WorkDir = work.path();
        session.FirmwareDir = firmware_.dir.path();
        const QStringList v = firmware.split(QLatin1Char('.'));
        // EnsureDevice comes first because the next line goes through the Device pointer.
        session.EnsureDevice().FwMajor = v.value(0).toInt();
        session.Device->FwMinor = v.value(1).toInt();
        session.NavLinks[Pages::Update].Next = {true, Pages::PortRoles};
        host.EnterPage(Pages::Update);
    }

    // Runs the update to its end; false when it did not end within `limitMs` of real time.
    bool Update(int limitMs = 30000)
    {
        // A new driver for each call, while the session, web client and view carry over; this is
        // what lets a test run a second update in the same rig.
        UpdateDriver driver(session, web, dialogs, host, view, ProgramClock());
        QEventLoop loop;
        bool ended = false;
        QObject::connect(&driver, &UpdateDriver::Finished, &loop, [&](const UpdateOutcome& o) {
            outcome = o;
            ended = true;
            loop.quit();
        });
        // Ends the loop when Finished does not come: `ended` stays false and the outcome keeps its
        // earlier value. With the loop as receiver, the timer does nothing once the function has
        // returned.
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        stop = [&driver] { driver.Stop(); };
        driver.Start();
        // Start may end the run at once, and quit has no effect on a loop that is not yet running;
        // without this check exec would then wait for the whole limit.
        if (!driver.Run().Ended())
            loop.exec();
        // Copied here because the driver is a local and goes away on return.
        stages = driver.Run().Stages();
        // The lambda refers to the local driver, so it is cleared before the driver is destroyed.
        stop = nullptr;
        return ended;
    }
    bool PackagesLeft() const { return !QDir(work.path()).entryList(QDir::Files).isEmpty(); }
    QString Firmware() const { return sim->State().value(QStringLiteral("firmware")).toString(); }

    std::unique_ptr<SimRunner> sim;
    FirmwareFolder firmware_;
    QTemporaryDir work;
    // Declared before the web client and the host, whose initialisers use it.
    Session session;
    CurlWebClient web{session};
    RecordingDialogs dialogs;
    SessionWizardHost host{session};
    WatchingView view;
    UpdateOutcome outcome;
    QStringList stages;
    std::function<void()> stop;
};

TEST(UpdateSim, KmaRgFromWebFormsToTheNewFirmware)
{
    Rig rig(QStringLiteral("KMA-RG"), QStringLiteral("5.0.2"), {});
    ASSERT_TRUE(rig.Update());
    EXPECT_EQ(rig.outcome.result, UpdateOutcome::Result::Updated) << rig.dialogs.boxes.join(u'\n').toStdString();
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty()) << rig.dialogs.boxes.join(u'\n').toStdString();
    EXPECT_EQ(rig.stages.first(), QStringLiteral("Включаем Telnet"));
    EXPECT_TRUE(rig.stages.contains(QStringLiteral("Загружен файл upgrader.tgz")));
    EXPECT_TRUE(rig.stages.contains(QStringLiteral("Загружен файл firmware.tgz")));
    EXPECT_EQ(rig.stages.last(), QStringLiteral("Устройство перезагружено"));
    // The new version is the one in the VERSION file that FirmwareFolder packs.
    EXPECT_EQ(rig.Firmware(), QStringLiteral("6.1.1"));
    EXPECT_FALSE(rig.PackagesLeft());
    EXPECT_TRUE(rig.host.next.Visible);
}

// The enabling's requests run from the event loop once Start has returned, never inside it: a stop before
// the loop comes round to them, or a driver dropped meanwhile, leaves the terminal's web pages untouched.
TEST(UpdateSim, WebStepRunsFromTheEventLoopAndAStopBeforeItSendsNothing)
{
    Rig rig(QStringLiteral("KMA-RG"), QStringLiteral("5.0.2"), {});
    const auto turns = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    {
        UpdateDriver driver(rig.session, rig.web, rig.dialogs, rig.host, rig.view, ProgramClock());
        driver.Start();
        EXPECT_EQ(driver.Run().CurrentState(), UpdateRun::State::EnableAsked);
        EXPECT_TRUE(driver.Run().Stages().isEmpty()) << "no request inside Start";
        driver.Stop();
        turns();
        EXPECT_EQ(driver.Run().Outcome().result, UpdateOutcome::Result::Stopped);
        EXPECT_TRUE(driver.Run().Stages().isEmpty());
    }
    {
        UpdateDriver dropped(rig.session, rig.web, rig.dialogs, rig.host, rig.view, ProgramClock());
        dropped.Start();
    }
    turns();
    EXPECT_TRUE(rig.sim->JournalTargets().isEmpty()) << rig.sim->JournalTargets().join(u' ').toStdString();
    EXPECT_FALSE(rig.PackagesLeft());
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty()) << rig.dialogs.boxes.join(u'\n').toStdString();

    // Left to the loop, the same start reaches the terminal's forms; stopped once the reboot is accepted.
    rig.view.onStatus = [&rig](const QString& text) {
        if (text == QStringLiteral("Перезагружаем") && rig.stop)
            rig.stop();
    };
    ASSERT_TRUE(rig.Update());
    EXPECT_EQ(rig.outcome.result, UpdateOutcome::Result::Stopped);
    EXPECT_EQ(rig.stages.first(), QStringLiteral("Включаем Telnet"));
    EXPECT_TRUE(rig.sim->JournalTargets().contains(QStringLiteral("/cgi-bin/webif/user/reboot.sh?reboot=1")))
        << rig.sim->JournalTargets().join(u' ').toStdString();
}

TEST(UpdateSim, RevBResetsOnlyWhenCrossingFromOldFirmware)
{
    struct Case
    {
        QString firmware;
        bool resetAsked;
        bool reset;
    };
    for (const Case& c : {Case{QStringLiteral("3.9.1.0"), true, true}, Case{QStringLiteral("3.10.2.0"), true, false}}) {
        SCOPED_TRACE(c.firmware.toStdString());
        Rig rig(QStringLiteral("KMA-RG:rev.B"), c.firmware, {});
        rig.session.Device->ResetToDefaults = c.resetAsked;
        ASSERT_TRUE(rig.Update());
        EXPECT_EQ(rig.outcome.result, UpdateOutcome::Result::Updated) << rig.dialogs.boxes.join(u'\n').toStdString();
        EXPECT_EQ(rig.Firmware(), QStringLiteral("3.14.2.22"));
        EXPECT_EQ(rig.stages.count(QStringLiteral("Устройство перезагружено")), c.reset ? 2 : 1);
        bool restored = false;
        for (const QString& target : rig.sim->JournalTargets())
            restored = restored || target.startsWith(QStringLiteral("/restoreinfo.cgi?sessionKey="));
        EXPECT_EQ(restored, c.reset);
        EXPECT_FALSE(rig.PackagesLeft());
    }
}

TEST(UpdateSim, EveryTerminalFaultEndsWithItsBoxAndNoPackageLeft)
{
    struct Case
    {
        const char* name;
        QString type;
        QJsonObject scenario;
        QString box;
    };
    const QString kma = QStringLiteral("KMA-RG");
    const QString revB = QStringLiteral("KMA-RG:rev.B");
    const auto fault = [](const char* name) {
        return QJsonObject{{QStringLiteral("lan_telnet"), true},
                           {QStringLiteral("upgrade_fault"), QString::fromLatin1(name)}};
    };
    const Case cases[] = {
        {"unpack error", kma, fault("unpack_error"),
         QStringLiteral("Ошибка загрузки по TFTP: Не удалось загрузить файлы по TFTP\nНеобходимо закрыть программу и "
                        "попробовать снова")},
        {"incorrect CRC", kma, fault("incorrect_crc"), QStringLiteral("Ошибка обновления: Incorrect CRC")},
        {"stage 1 error", kma, fault("stage1_error"),
         QStringLiteral("Ошибка обновления: stage 1: Error upgrading firmware")},
        {"flash stall", kma, fault("flash_stall"),
         QStringLiteral("Ошибка обновления: Не удалось обновить устройсвто!\nПроверьте настройки сети и попробуйте "
                        "снова.")},
        {"tftp timeout", revB, fault("tftp_timeout"),
         QStringLiteral("Ошибка загрузки по TFTP: Не удалось загрузить файлы по TFTP.")},
        {"telnet never opens", revB, QJsonObject{{QStringLiteral("telnet_closed"), true}},
         QStringLiteral("Ошибка подключения по Telnet: Не удалось запустить telnet-клиент\nНеобходимо закрыть "
                        "аналогичные программы")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.type, c.type == kma ? QStringLiteral("5.0.2") : QStringLiteral("3.13.5.0"), c.scenario);
        ASSERT_TRUE(rig.Update());
        EXPECT_EQ(rig.outcome.result, UpdateOutcome::Result::Failed);
        // Compared as a whole list, so an extra box after the right one fails too.
        EXPECT_EQ(rig.dialogs.boxes, QStringList{c.box});
        EXPECT_FALSE(rig.stages.contains(QStringLiteral("Устройство перезагружено")));
        EXPECT_FALSE(rig.PackagesLeft());
    }
}

TEST(UpdateSim, SecondUpdateInTheSameRunAndStopMidTransfer)
{
    Rig rig(QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.13.5.0"), {});
    ASSERT_TRUE(rig.Update());
    ASSERT_EQ(rig.outcome.result, UpdateOutcome::Result::Updated);
    ASSERT_TRUE(rig.Update());
    EXPECT_EQ(rig.outcome.result, UpdateOutcome::Result::Updated) << rig.dialogs.boxes.join(u'\n').toStdString();
    // Stages are taken from the latest driver, so the count is 1 and not 2 after two updates.
    EXPECT_EQ(rig.stages.count(QStringLiteral("Загрузка ПО на устройство...")), 1);

    // Stopped (the window closed) while the terminal fetches: nothing left behind, no box.
    bool stopped = false;
    rig.view.onProgress = [&](int maximum, int position) {
        // The rev.B image is 4 + 32 + 300000 = 300036 bytes, so a maximum above 300000 tells its
        // transfer from a countdown such as 120 s, and a position above 100000 is about a third of
        // the way in. The exchange is reached after both tests pass and lets the stop be posted
        // once.
        if (maximum > 300000 && position > 100000 && !std::exchange(stopped, true))
            QTimer::singleShot(0, [&] {
                // This runs from the event loop after the progress callback has returned, so the
                // driver is not stopped from inside its own call. The update may have ended by
                // then, which leaves stop empty.
                if (rig.stop)
                    rig.stop();
            });
    };
    ASSERT_TRUE(rig.Update());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(rig.outcome.result, UpdateOutcome::Result::Stopped);
    EXPECT_FALSE(rig.PackagesLeft());
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty());
}

} // namespace
