// The cable fixture removes its namespaces and resolver folder however a test ends: passed, an expectation
// or an assertion failed, or an exception thrown out of it. The probe runs only in a child that the test
// below starts and tells how to end.
#include "NetnsPairTest.h"
#include "ProcessRun.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <stdexcept>

namespace {

const char kProbe[] = "NetnsFixtureProbe.EndsAsItIsTold";

class NetnsFixtureProbe : public NetnsPairTest
{
};

TEST_F(NetnsFixtureProbe, EndsAsItIsTold)
{
    const QString how = qEnvironmentVariable("KM_FIXTURE_PROBE");
    if (how.isEmpty())
        GTEST_SKIP() << "only run by NetnsPairFixture.NothingIsLeftHoweverATestEnds";
    ASSERT_EQ(Netns::Named(pair->pcNs), QStringList{pair->pcNs});
    std::printf("cable %s %s\n", qPrintable(pair->pcNs), qPrintable(pair->termNs));
    std::fflush(stdout);
    if (how == QLatin1String("expect"))
        EXPECT_TRUE(false) << "failing on purpose";
    else if (how == QLatin1String("assert"))
        ASSERT_TRUE(false) << "failing on purpose";
    else if (how == QLatin1String("throw"))
        throw std::runtime_error("failing on purpose");
}

TEST(NetnsPairFixture, NothingIsLeftHoweverATestEnds)
{
    EnsureCoreApplication();
    if (QString why; !Netns::Available(why))
        GTEST_SKIP() << why.toStdString();
    const struct
    {
        const char* how;
        int status;
    } cases[] = {{"pass", 0}, {"expect", 1}, {"assert", 1}, {"throw", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_FIXTURE_PROBE"), QString::fromLatin1(c.how));
        env.remove(QStringLiteral("KM_NETNS_CHILD"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                    {QStringLiteral("--gtest_filter=") + QLatin1String(kProbe)});
        ASSERT_TRUE(child.waitForStarted(5000));
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.status) << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("failing on purpose")), c.status != 0) << out.toStdString();
        // The namespaces it made, named by the child's process, are there no more.
        const QString prefix = QStringLiteral("kmtest-%1x").arg(pid);
        const QString cable = out.section(QStringLiteral("cable "), 1).section(QLatin1Char('\n'), 0, 0);
        const QStringList made = cable.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_EQ(made.size(), 2) << out.toStdString();
        for (const QString& ns : made) {
            EXPECT_TRUE(ns.startsWith(prefix)) << ns.toStdString();
            EXPECT_FALSE(QDir(QStringLiteral("/etc/netns/") + ns).exists()) << ns.toStdString();
        }
        EXPECT_EQ(Netns::Named(prefix), QStringList());
    }
}

} // namespace
