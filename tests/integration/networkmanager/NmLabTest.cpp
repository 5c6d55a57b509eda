// The NetworkManager lab keeps the daemon to the test's own cable and leaves nothing behind however a test
// ends: passed, failed, thrown out of, or killed outright. The probe runs only in a child that the test
// below starts and tells how to end.
#include "NmLab.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace {

QString NetNamespaceOf(qint64 pid)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/net").arg(pid));
}

// NetworkManager processes that run in this process's own network namespace.
QStringList DaemonsHere()
{
    QStringList here;
    const QString mine = NetNamespaceOf(getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QString comm = Netns::ReadText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
        if (comm == QStringLiteral("NetworkManager") && NetNamespaceOf(pid) == mine)
            here << entry;
    }
    return here;
}

// What the machine's own daemon folders hold: names, sizes and times of change, every level down.
QString MachineDaemonFolders()
{
    QString seen;
    for (const char* root :
         {"/run/NetworkManager", "/run/dbus", "/var/lib/NetworkManager", "/etc/NetworkManager", "/etc/resolv.conf"}) {
        QFileInfoList entries{QFileInfo(QString::fromLatin1(root))};
        for (int i = 0; i < entries.size(); ++i) {
            const QFileInfo& e = entries.at(i);
            seen += QStringLiteral("%1 %2 %3 %4\n")
                        .arg(e.filePath())
                        .arg(e.exists())
                        .arg(e.isDir() ? 0 : e.size())
                        .arg(e.lastModified().toMSecsSinceEpoch());
            if (e.isDir() && !e.isSymLink())
                entries += QDir(e.filePath())
                               .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Name);
        }
    }
    return seen;
}

TEST(NmLabProbe, EndsAsItIsTold)
{
    const QString how = qEnvironmentVariable("KM_NM_PROBE");
    if (how.isEmpty())
        GTEST_SKIP() << "only run by NmLabFixture.NothingIsLeftHoweverATestEnds";
    EnsureCoreApplication();
    NmLab lab({});
    QString why;
    ASSERT_TRUE(lab.Start(why)) << why.toStdString();
    // The daemon sees the cable's end and loopback, nothing of the machine's.
    QStringList devices =
        lab.Nmcli({QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("DEVICE"), QStringLiteral("device")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    devices.sort();
    EXPECT_EQ(devices, (QStringList{QStringLiteral("kmlan0"), QStringLiteral("lo")}));
    QStringList pids;
    for (int pid : Netns::Pids(lab.pcNs)) {
        const QString comm = Netns::ReadText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed();
        if (comm == QStringLiteral("NetworkManager") || comm == QStringLiteral("dbus-daemon"))
            pids << QString::number(pid);
    }
    EXPECT_EQ(pids.size(), 2);
    std::printf("lab %s %s %s\n", qPrintable(lab.Prefix()), qPrintable(lab.State()), qPrintable(pids.join(u',')));
    std::fflush(stdout);
    if (how == QLatin1String("expect"))
        EXPECT_TRUE(false) << "failing on purpose";
    else if (how == QLatin1String("assert"))
        ASSERT_TRUE(false) << "failing on purpose";
    else if (how == QLatin1String("throw"))
        throw std::runtime_error("failing on purpose");
    else if (how == QLatin1String("kill"))
        ::kill(getpid(), SIGKILL);
}

TEST(NmLabFixture, NothingIsLeftHoweverATestEnds)
{
    EnsureCoreApplication();
    if (const QString why = NmLab::Unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString hostBefore = Netns::HostNetwork();
    // The daemon and its bus write only below the test's own folders, never the machine's.
    const QString foldersBefore = MachineDaemonFolders();
    const struct
    {
        const char* how;
        int status; // -1: killed
    } cases[] = {{"pass", 0}, {"expect", 1}, {"assert", 1}, {"throw", 1}, {"kill", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_NM_PROBE"), QString::fromLatin1(c.how));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                    {QStringLiteral("--gtest_filter=NmLabProbe.EndsAsItIsTold")});
        ASSERT_TRUE(child.waitForStarted(5000));
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished(90000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        if (c.status < 0) {
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << out.toStdString();
        } else {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), c.status) << out.toStdString();
        }
        const QStringList made = out.section(QStringLiteral("lab "), 1).section(QLatin1Char('\n'), 0, 0).split(u' ');
        ASSERT_EQ(made.size(), 3) << out.toStdString();
        const QString prefix = QStringLiteral("%1-%2x").arg(QLatin1String(NmLab::Tag)).arg(pid);
        EXPECT_TRUE(made.at(0).startsWith(prefix)) << made.at(0).toStdString();
        // The daemon and the bus end with the process that started them, killed or not.
        for (const QString& daemon : made.at(2).split(u',')) {
            EXPECT_TRUE(NmLab::WaitFor(
                [&] {
                    return !QFile::exists(QStringLiteral("/proc/") + daemon) ||
                           Netns::ReadText(QStringLiteral("/proc/%1/stat").arg(daemon))
                               .section(u')', 1)
                               .trimmed()
                               .startsWith(u'Z');
                },
                5000))
                << "process " << daemon.toStdString() << " still runs";
        }
        // A killed test leaves its names for the next lab to sweep (a lab of a test running beside this one
        // may have swept them already); any other end leaves none.
        if (c.status < 0)
            NmLab::SweepStale();
        EXPECT_EQ(Netns::Named(prefix), QStringList());
        EXPECT_FALSE(QFileInfo::exists(made.at(1))) << made.at(1).toStdString();
        EXPECT_EQ(DaemonsHere(), QStringList());
    }
    EXPECT_EQ(Netns::HostNetwork(), hostBefore);
    EXPECT_EQ(MachineDaemonFolders(), foldersBefore);
}

} // namespace
