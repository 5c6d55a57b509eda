#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace {

struct KmctlRun
{
    int status;
    QString out;
    QString err;
};

KmctlRun Kmctl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KM_BIN_DIR "/kmctl"), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(Kmctl, HelpAndVersion)
{
    const KmctlRun help = Kmctl({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--type", "--address", "--pc-address", "--log", "--dump", "--json", "--time-scale"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option;
    const KmctlRun version = Kmctl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("kmctl 1."))) << version.out.toStdString();
}

TEST(Kmctl, WrongUsageExitsWithTwo)
{
    const QList<QStringList> cases = {
        {},
        {"no-such-verb"},
        {"--no-such-option"},
    };
    for (const auto& args : cases) {
        const KmctlRun r = Kmctl(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}
