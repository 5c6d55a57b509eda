#include "IdentifyRig.h"
#include "ProcessRun.h"
#include "core/configure/choices/ChoicesFile.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Runs the real program as a child process. The port travels in the environment, and the arguments
// are added after the choices subcommand.
ProcessRun RunChoices(const QStringList& arguments, int port)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KM_HTTP_PORT"), QString::number(port));
    // Account settings in the developer's own environment would change which pages are read, so
    // they are taken out of the copy given to the child.
    env.remove(QStringLiteral("KM_USE_ADMIN_ACCOUNT"));
    env.remove(QStringLiteral("KM_USE_USER_ACCOUNT"));
    return RunProcess(KmBin("kmctl"), QStringList{QStringLiteral("choices")} + arguments, env, QDir::tempPath());
}

// The configuration fields, for comparing two records.
QStringList Fields(const TDevice& d)
{
    // Flattening the record to strings lets one comparison cover all the listed fields and print
    // both sides on failure. A new configuration field has to be added here, otherwise a
    // difference in it goes unnoticed.
    QStringList f;
    for (int i = 0; i < 4; ++i)
        f << QString::number(d.LanRole[i]);
    for (int i = 0; i < 2; ++i)
        f << QString::number(d.PhoneRole[i]) << d.PhoneNumber[i] << d.PhonePass[i];
    f << d.PppoeLogin << d.PppoePass << d.SipDomain << QString::number(d.WifiOn) << d.Ssid
      << QString::number(d.WifiSecMode) << d.WifiSecName << d.WifiKey << d.TorrentPortMin << d.TorrentPortMax
      << d.DcTcpPortMin << d.DcTcpPortMax << d.DcUdpPortMin << d.DcUdpPortMax;
    return f;
}

class KmctlChoices : public ::testing::TestWithParam<const char*>
{
};

// What identification finds, filled into the file, read back and applied, is what untouched pages leave.
TEST_P(KmctlChoices, FromDeviceReadsBackToTheUntouchedPages)
{
    const QString type = QString::fromLatin1(GetParam());
    IdentifyRig rig(type, QString());
    ASSERT_EQ(rig.Identify(), Identification::Outcome::VersionFound);
    // A copy, used below as the common starting point of both records.
    const TDevice identified = *rig.session.Device;

    const auto run = RunChoices({QStringLiteral("--type"), type, QStringLiteral("--address"), rig.sim->Address(),
                                 QStringLiteral("--from-device")},
                                rig.sim->Port());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ChoicesFile file = ChoicesFile::Parse(run.out, QStringLiteral("choices.txt"));
    ASSERT_TRUE(file.Ok()) << file.Errors().value(0).Text().toStdString();
    EXPECT_FALSE(file.Entries().isEmpty());
    // Find() may return nothing, as a key need not be active in the file; that is accepted. An
    // active password key must have an empty value, so that no secret is printed.
    for (const char* secret : {"PppoePass", "PhonePass1", "PhonePass2", "WifiKey"}) {
        if (const auto e = file.Find(QString::fromLatin1(secret))) {
            EXPECT_EQ(e->value, QString()) << secret;
        }
    }

    // Both records start from the same identified device, so any difference at the end comes from
    // applying the file or from ApplyUntouchedPages().
    TDevice applied = identified;
    const ChoicesFile::Outcome outcome = file.ApplyTo(applied, type);
    EXPECT_TRUE(outcome.Ok());
    EXPECT_TRUE(outcome.warnings.isEmpty()) << outcome.warnings.value(0).Text().toStdString();
    TDevice untouched = identified;
    ApplyUntouchedPages(untouched, type);
    EXPECT_EQ(Fields(applied), Fields(untouched));
    // The network name is expected as a commented suggestion rather than an active entry. KMB-2 is
    // left out even if it reports Wi-Fi, since its file has no Ssid key, as the template test
    // below also checks.
    if (identified.HasWifi && type != QLatin1String("KMB-2")) {
        EXPECT_TRUE(QString::fromUtf8(run.out).contains(QStringLiteral("#Ssid=") + identified.Ssid));
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, KmctlChoices,
                         ::testing::Values("KMA-RG", "KMA-RG:rev.B", "KMB-RG", "KMB-RG:rev.B", "KMB-RG:rev.C", "KMB-2"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest names allow no punctuation but the underscore, so
                             // KMA-RG:rev.B becomes KMA_RG_rev_B.
                             for (char& c : name)
                                 if (c == '-' || c == ':' || c == '.')
                                     c = '_';
                             return name;
                         });

TEST(KmctlChoicesTemplate, WithoutTheTerminalEveryKeyOfTheTypeIsCommentedOut)
{
    // No simulator is started: without --from-device the template has to come out with status 0
    // although the port is only a filler.
    const auto run = RunChoices({QStringLiteral("--type"), QStringLiteral("KMB-2")}, 1);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString text = QString::fromUtf8(run.out);
    EXPECT_TRUE(text.contains(QStringLiteral("#PppoeLogin=login")));
    EXPECT_TRUE(text.contains(QStringLiteral("#DcUdpPortMin=1235")));
    EXPECT_FALSE(text.contains(QStringLiteral("Ssid")));
    // Commented keys are not entries, so parsing an unedited template gives an empty list and
    // leaves the device as it was.
    EXPECT_TRUE(ChoicesFile::Parse(run.out, QStringLiteral("t")).Entries().isEmpty());
    // The terminal type is required even for the bare template.
    EXPECT_EQ(RunChoices({}, 1).status, 2);
}

} // namespace
