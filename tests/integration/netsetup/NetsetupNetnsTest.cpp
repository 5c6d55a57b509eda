/*
 * Checks changes and restores of a real network adapter by running this same executable in two
 * parts. The test process starts it again inside the PC namespace with a role in KM_NETNS_CHILD;
 * the child does that work and prints one line per stage. The test reads those lines in order, and
 * between them looks at the namespace's addresses, routes and resolver file from outside. In the
 * "change" role the child goes on to the restore after the test writes "close"; the guard roles
 * restore without being told.
 */
#include "NetnsChild.h"
#include "SignalProcess.h"
#include "NetnsPairTest.h"
#include "ProcessRun.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <signal.h>

namespace {

// When the executable was started as a child it does the child's work before any test, once every
// global of the program has been made.
class ChildEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RunNetnsChildIfAsked(); }
};
// The variable exists so that the registration runs during static initialisation. GoogleTest owns
// the registered object and deletes it.
[[maybe_unused]] ::testing::Environment* const childEnvironment =
    ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

// Resolved here, in the test process: handed over unresolved, the link would name whichever
// program opened it, such as ip or setpriv.
QString SelfPath()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

class NetsetupNetns : public NetnsPairTest
{
protected:
    NetsetupNetns()
        : NetnsPairTest("adapter tests")
    {
    }
    // The child is a local of the test body, so its QProcess is already destroyed when the
    // namespaces go.
    void TearDown() override { pair.reset(); }

    // Starts this executable inside the PC namespace in the given child role.
    void StartChild(QProcess& child, const char* role, const QStringList& asUser = {})
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_NETNS_CHILD"), QString::fromLatin1(role));
        child.setProcessEnvironment(env);
        // A non-empty asUser is a wrapper command: its first item becomes the program and this
        // executable its last argument, so {"setpriv", "--reuid=65534"} runs setpriv --reuid=65534
        // <self>.
        child.start(QStringLiteral("ip"), asUser.isEmpty() ? pair->InPc(SelfPath(), {})
                                                           : pair->InPc(asUser.first(), asUser.mid(1) << SelfPath()));
        // Shows only that ip was started; the child's first line shows that the role is running.
        ASSERT_TRUE(child.waitForStarted(5000));
    }

    // Lines with another prefix are read and dropped, so calls must follow the order in which the
    // child prints: after asking for "changed", an earlier "saved" is gone. The result is a null
    // string on timeout or when the child ends first.
    static QString ReadLineStartingWith(QProcess& child, const QString& prefix, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            // A false wait may just mean 200 ms without output, so the loop gives up early only
            // when the child has also ended and no complete line is left in the buffer.
            if (!child.waitForReadyRead(200) && child.state() == QProcess::NotRunning && !child.canReadLine())
                break;
        }
        return QString();
    }

    void ExpectOriginalSettings()
    {
        EXPECT_EQ(pair->PcAddresses(), QStringLiteral("10.9.8.7/24"));
        EXPECT_TRUE(pair->PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")))
            << pair->PcRoutes().toStdString();
        // Catches a route through the terminal left beside the returned default route.
        EXPECT_FALSE(pair->PcRoutes().contains(QStringLiteral("192.168.1.1")));
        EXPECT_EQ(pair->PcResolver(), QStringLiteral("search test\nnameserver 10.9.8.53\n"));
    }
};

TEST_F(NetsetupNetns, ChangeGivesTheStartPageSettingsCountsRepliesAndCloseRestores)
{
    QProcess child;
    StartChild(child, "change");
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("saved")),
              QStringLiteral("saved 10.9.8.7 255.255.255.0 10.9.8.1 10.9.8.53 dhcp=0"));
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("changed")),
              QStringLiteral("changed answered=1 replies=5 main=Изменены (KMB-RG) dns=Изменены (KMB-RG)"));
    // These checks must stay before "close", while the child still holds the changed settings.
    EXPECT_EQ(pair->PcAddresses(), QStringLiteral("192.168.1.2/24"));
    EXPECT_TRUE(pair->PcRoutes().contains(QStringLiteral("default via 192.168.1.1 dev kmlan0")))
        << pair->PcRoutes().toStdString();
    EXPECT_EQ(pair->PcResolver(), QStringLiteral("search test\nnameserver 192.168.1.1\n"));
    // The write only queues the bytes; the waiting inside the next read sends them.
    child.write("close\n");
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("restored")),
              QStringLiteral("restored ok=1 main=Восстановлены dns=Восстановлены"));
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    ExpectOriginalSettings();
}

TEST_F(NetsetupNetns, UnpluggedTerminalEndsWithErrorAndCloseStillRestores)
{
    // The link goes down before the child starts, so no echo can be answered, yet the settings
    // have been touched and must come back.
    ASSERT_TRUE(pair->SetTerminalLink(false));
    QProcess child;
    StartChild(child, "change");
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("changed")),
              QStringLiteral("changed answered=0 replies=0 main=Ошибка dns=Ошибка"));
    child.write("close\n");
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("restored")),
              QStringLiteral("restored ok=1 main=Восстановлены dns=Восстановлены"));
    ASSERT_TRUE(child.waitForFinished(20000));
    ExpectOriginalSettings();
}

TEST_F(NetsetupNetns, AddressFromDhcpComesBackAsDhcp)
{
    // The 600-second lifetime makes the address non-permanent, which turns the saved line's dhcp=0
    // into dhcp=1.
    ASSERT_TRUE(pair->MakePcAddressDynamic(600));
    QProcess child;
    StartChild(child, "change");
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("saved")),
              QStringLiteral("saved 10.9.8.7 255.255.255.0 10.9.8.1 10.9.8.53 dhcp=1"));
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("changed")),
              QStringLiteral("changed answered=1 replies=5 main=Изменены (KMB-RG) dns=Изменены (KMB-RG)"));
    EXPECT_FALSE(pair->PcAddressDetails().contains(QStringLiteral("dynamic")));
    child.write("close\n");
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("restored")),
              QStringLiteral("restored ok=1 main=Восстановлены dns=Восстановлены"));
    ASSERT_TRUE(child.waitForFinished(20000));
    ExpectOriginalSettings();
    // Still the DHCP client's: it runs out unless the client renews it.
    const QString details = pair->PcAddressDetails();
    EXPECT_TRUE(details.contains(QStringLiteral("dynamic"))) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("valid_lft forever"))) << details.toStdString();
}

TEST_F(NetsetupNetns, EchoWorksForADesktopUserWhereUnprivilegedIcmpIsAllowed)
{
    if (!pair->AllowUnprivilegedPing())
        GTEST_SKIP() << "sysctl cannot set net.ipv4.ping_group_range in the test namespace";
    int status = -1;
    NetnsPair::Exec(pair->pcNs,
                    {QStringLiteral("ip"), QStringLiteral("address"), QStringLiteral("add"),
                     QStringLiteral("192.168.1.2/24"), QStringLiteral("dev"), QString::fromLatin1(NetnsPair::PcIf)},
                    &status);
    ASSERT_EQ(status, 0);
    QProcess child;
    StartChild(child, "echo",
               {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups")});
    const QString line = ReadLineStartingWith(child, QStringLiteral("echo"));
    // No line at all skips the test, while a line with other values fails it below.
    if (line.isEmpty())
        GTEST_SKIP() << "the test cannot run as user nobody here: " << child.readAllStandardError().toStdString();
    EXPECT_EQ(line, QStringLiteral("echo replies=5 unprivileged=1"));
}

TEST_F(NetsetupNetns, AVerbThatThrowsStillLeavesTheAdapterRestored)
{
    QProcess child;
    StartChild(child, "guard-throw");
    EXPECT_EQ(ReadLineStartingWith(child, QStringLiteral("thrown")), QStringLiteral("thrown verb failed"));
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitCode(), 7);
    ExpectOriginalSettings();
}

TEST_F(NetsetupNetns, SigtermOrCtrlCDuringTheVerbRestores)
{
    // Both signals use the same pair, so the second round also depends on the first one's restore.
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        QProcess child;
        StartChild(child, "guard");
        ASSERT_EQ(ReadLineStartingWith(child, QStringLiteral("verb")), QStringLiteral("verb running"))
            << child.readAllStandardError().toStdString();
        // Proves the change was in place when the signal came; otherwise the final check would
        // pass without any restore.
        EXPECT_EQ(pair->PcAddresses(), QStringLiteral("192.168.1.2/24"));
        // "ip netns exec" runs the program in its own process: the signal reaches it.
        EXPECT_TRUE(SignalProcess(child, number)) << "the process had already ended";
        ASSERT_TRUE(child.waitForFinished(20000));
        // Qt reports death by a signal as CrashExit, so NormalExit means the child handled it and
        // left by itself. Code 130 is the shell's 128 + 2 for SIGINT, expected for SIGTERM as
        // well.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        // Interrupted, whatever the signal.
        EXPECT_EQ(child.exitCode(), 130) << child.readAllStandardError().toStdString();
        ExpectOriginalSettings();
    }
}

} // namespace
