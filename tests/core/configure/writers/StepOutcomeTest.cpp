#include "UploadRig.h"

#include "core/ProgramError.h"
#include "core/configure/writers/PlannedWrites.h"
#include "core/configure/writers/UploadRun.h"

#include <gtest/gtest.h>

namespace {

const QString kNoKey = QStringLiteral("<html><body>Invalid session key, please try again</body></html>\n");

bool AnyRequestStartsWith(const UploadRig& rig, const QString& prefix)
{
    for (const QString& r : rig.web.requests)
        if (r.startsWith(prefix))
            return true;
    return false;
}

QString StepsText(const UploadSteps& steps)
{
    QStringList out;
    for (const UploadStep& s : steps.Steps())
        out << StatusRowKey(s.area) + u' ' + s.request + u' ' + UploadOutcomeName(s.outcome) + u' ' + s.reason;
    return out.join(u'\n');
}

// A session-key page that holds no key, or cannot be fetched: the write that needed the key is not sent,
// its step fails and its row does not show success; the later steps still run. One case per writer family
// and key page.
struct KeyCase
{
    const char* name;
    const char* type;
    int kmbMajor, kmbMinor;
    bool admin;
    const char* keyPage;  // the target whose key is missing
    bool fetchFails;      // the key page breaks instead of holding no key
    const char* write;    // the write that needs that key (prefix of "METHOD target")
    StatusRow area;
    const char* stillSent; // a later write of the sequence
};

class KeyMissing : public testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyMissing, TheWriteIsNotSentAndItsStepFails)
{
    const KeyCase& c = GetParam();
    UploadRig rig(QString::fromLatin1(c.type), c.kmbMajor, c.kmbMinor);
    rig.session.UseAdminAccount = c.admin;
    if (c.fetchFails)
        rig.web.FailSocket(QString::fromLatin1(c.keyPage));
    else
        rig.web.Page(QString::fromLatin1(c.keyPage), kNoKey);
    EXPECT_FALSE(UploadRun::Run(rig.context).isEmpty());

    EXPECT_FALSE(AnyRequestStartsWith(rig, QString::fromLatin1(c.write))) << rig.web.requests.join(u'\n').toStdString();
    EXPECT_TRUE(AnyRequestStartsWith(rig, QString::fromLatin1(c.stillSent))) << rig.web.requests.join(u'\n').toStdString();
    const UploadSteps& steps = rig.context.steps;
    EXPECT_EQ(steps.AreaOutcome(c.area), UploadStep::Outcome::Failed) << StepsText(steps).toStdString();
    EXPECT_TRUE(steps.AreaReason(c.area).contains(QStringLiteral("ключ сессии"))) << steps.AreaReason(c.area).toStdString();
    EXPECT_TRUE(steps.AnyFailed());
    // The row shows the failure, not "Загрузка ..." without an icon. The WiFi row ends with the icon of its
    // security request, whatever the basic request gave.
    if (QLatin1String(c.write) != QLatin1String("GET /wlcfg.wl")) {
        EXPECT_EQ(rig.rows.State(c.area), QStringLiteral("failed"));
    }
    // The step's own failure box, as for a broken connection.
    EXPECT_FALSE(rig.dialogs.boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    WriterFamilies, KeyMissing,
    testing::Values(
        KeyCase{"KmbRgWifiBasic", "KMB-RG", 2, 4, false, "/wlcfg.html", false, "GET /wlcfg.wl", StatusRow::WiFi,
                "GET /wlsecurity.wl"},
        KeyCase{"KmbRgWifiBasicFetchFails", "KMB-RG", 2, 4, false, "/wlcfg.html", true, "GET /wlcfg.wl",
                StatusRow::WiFi, "GET /wlsecurity.wl"},
        KeyCase{"KmbRgWifiSecurity", "KMB-RG", 2, 4, false, "/wlsecurity.html", false, "GET /wlsecurity.wl",
                StatusRow::WiFi, "GET /wlcfg.wl"},
        KeyCase{"KmbRgForwarding", "KMB-RG", 2, 4, false, "/scvrtsrv.cmd?action=view", false,
                "GET /scvrtsrv.cmd?action=add", StatusRow::FileSharing, "GET /sipsettings/set/"},
        KeyCase{"KmbRgAdminWanService", "KMB-RG", 2, 4, true, "/wansrvc_ex.cmd?wanservice=0", false,
                "GET /wansrvc_ex.cmd?wanservice=0&", StatusRow::Internet, "GET /voicesipapply.cmd"},
        KeyCase{"KmbRgAdminVoiceSip", "KMB-RG", 2, 4, true, "/voicesip_basic.html", false,
                "GET /voicesipapply.cmd", StatusRow::Phones, "GET /wlcfg.wl"},
        KeyCase{"KmaRgRevBPorts", "KMA-RG:rev.B", 2, 4, false, "/pmap.html", false, "GET /pmap.cgi",
                StatusRow::Ports, "GET /scvrtsrv.cmd?action=add"},
        KeyCase{"KmaRgRevBPppoe", "KMA-RG:rev.B", 2, 4, false, "/pmap.html", true, "GET /pppoeusr.cmd?",
                StatusRow::Internet, "GET /scvrtsrv.cmd?action=add"},
        KeyCase{"KmbRg28Phones", "KMB-RG", 2, 8, false, "/pmap.html", false, "GET /sipsettings/set/",
                StatusRow::Phones, "GET /scvrtsrv.cmd?action=add"},
        KeyCase{"Kmb2Forwarding", "KMB-2", 2, 4, false, "/scvrtsrv.cmd?action=view", false,
                "GET /scvrtsrv.cmd?action=add", StatusRow::FileSharing, "GET /pppsettings/set/"},
        KeyCase{"Kmb228Pppoe", "KMB-2", 2, 8, false, "/pmap.html", false, "GET /pppoeusr.cmd?",
                StatusRow::Internet, "GET /scvrtsrv.cmd?action=add"}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A failed request followed by a good one in the same row: the row shows the last icon, the steps keep the
// failure.
TEST(StepOutcome, AFailureHiddenByALaterIconInTheSameRowIsStillCounted)
{
    struct Case
    {
        const char* type;
        const char* failing;
        StatusRow area;
    };
    const Case cases[] = {
        {"KMB-RG", "/wlcfg.wl", StatusRow::WiFi},                          // basic fails, security ok
        {"KMA-RG", "/cgi-bin/webif/user/network-nat.sh", StatusRow::FileSharing}, // every rule fails but...
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        UploadRig rig(QString::fromLatin1(c.type));
        int posts = 0; // outlives the run that calls the hook below
        if (QLatin1String(c.type) == QLatin1String("KMA-RG")) {
            // ... only the uTorrent rule fails: the DC++ UDP post marks the row.
            rig.web.onRequest = [&rig, &posts](const QString& r) {
                if (r.endsWith(QLatin1String("/network-nat.sh")) && posts++ == 0)
                    rig.web.FailSocket(QStringLiteral("/cgi-bin/webif/user/network-nat.sh"));
                else if (r.endsWith(QLatin1String("/network-nat.sh")))
                    rig.web.failures.remove(QStringLiteral("/cgi-bin/webif/user/network-nat.sh"));
            };
        } else {
            rig.web.FailSocket(QString::fromLatin1(c.failing));
        }
        UploadRun::Run(rig.context);
        EXPECT_EQ(rig.rows.State(c.area), QStringLiteral("ok")) << "the row as the wizard draws it";
        EXPECT_EQ(rig.context.steps.AreaOutcome(c.area), UploadStep::Outcome::Failed)
            << StepsText(rig.context.steps).toStdString();
        EXPECT_TRUE(rig.context.steps.AnyFailed());
    }
}

// ConfigSaved tells the program to keep the adapter in the terminal's subnet: only when the terminal took
// the configuration.
TEST(StepOutcome, ConfigSavedOnlyWhenTheTerminalTookTheConfiguration)
{
    struct Case
    {
        const char* type;
        int major, minor;
    };
    const Case types[] = {{"KMA-RG", 2, 4}, {"KMA-RG:rev.B", 2, 4}, {"KMB-RG", 2, 4},
                          {"KMB-RG", 2, 8}, {"KMB-RG:rev.C", 2, 4}, {"KMB-2", 2, 4}};
    for (const Case& t : types) {
        SCOPED_TRACE(t.type);
        {
            UploadRig rig(QString::fromLatin1(t.type), t.major, t.minor);
            UploadRun::Run(rig.context);
            EXPECT_TRUE(rig.session.ConfigSaved) << "a good run";
            EXPECT_TRUE(rig.context.steps.AnyAreaWritten());
            EXPECT_FALSE(rig.context.steps.AnyFailed()) << StepsText(rig.context.steps).toStdString();
        }
        {
            UploadRig rig(QString::fromLatin1(t.type), t.major, t.minor);
            PlannedWrites planned;
            rig.context.dryRun = &planned;
            UploadRun::Run(rig.context);
            EXPECT_FALSE(rig.session.ConfigSaved) << "a dry run writes nothing";
            EXPECT_FALSE(planned.Writes().isEmpty());
            EXPECT_FALSE(rig.context.steps.AnyAreaWritten());
        }
        {
            // Every write fails; the reads (session keys, the PPPoE parameter page) still work.
            UploadRig rig(QString::fromLatin1(t.type), t.major, t.minor);
            for (const char* w : {"/cgi-bin/webif/user/services", "/cgi-bin/webif/user/network",
                                  "/cgi-bin/webif/user/pbx", "/cgi-bin/webif/user/config.sh", "/pmap.cgi",
                                  "/pppoeusr.cmd?", "/scvrtsrv.cmd?action=add", "/sipsettings/set/", "/wlcfg.wl",
                                  "/wlsecurity.wl", "/pppsettings/set/"})
                rig.web.FailSocket(QString::fromLatin1(w));
            UploadRun::Run(rig.context);
            EXPECT_FALSE(rig.session.ConfigSaved) << "nothing was taken";
            EXPECT_TRUE(rig.context.steps.AnyFailed());
        }
    }
}

// kmctl leaves an area the choices do not speak for as the terminal has it.
TEST(StepOutcome, AnAreaLeftOutSendsNothingAndIsSkipped)
{
    UploadRig rig(QStringLiteral("KMB-RG"));
    rig.context.leftOut[static_cast<int>(StatusRow::Internet)] = true;
    rig.context.leftOut[static_cast<int>(StatusRow::FileSharing)] = true;
    UploadRun::Run(rig.context);
    EXPECT_FALSE(AnyRequestStartsWith(rig, QStringLiteral("GET /pppsettings/")));
    EXPECT_FALSE(AnyRequestStartsWith(rig, QStringLiteral("GET /scvrtsrv.cmd")));
    EXPECT_TRUE(AnyRequestStartsWith(rig, QStringLiteral("GET /sipsettings/set/")));
    for (const StatusRow area : {StatusRow::Internet, StatusRow::FileSharing}) {
        EXPECT_EQ(rig.context.steps.AreaOutcome(area), UploadStep::Outcome::Skipped);
        EXPECT_EQ(rig.context.steps.AreaReason(area), UploadSteps::LeftOutReason);
        EXPECT_NE(rig.rows.State(area), QStringLiteral("ok"));
    }
    EXPECT_EQ(rig.context.steps.AreaOutcome(StatusRow::Phones), UploadStep::Outcome::Done);
    EXPECT_TRUE(rig.session.ConfigSaved);
}

// Areas the writer does not write are skipped with their reason, never "done".
TEST(StepOutcome, AreasNotWrittenAreSkippedWithTheirReason)
{
    UploadRig rig(QStringLiteral("KMB-RG"), 2, 8);
    rig.device().HasWifi = false;
    rig.device().UsePortRoles = false;
    rig.device().UseP2p = false;
    UploadRun::Run(rig.context);
    const UploadSteps& s = rig.context.steps;
    EXPECT_EQ(s.AreaReason(StatusRow::WiFi), UploadSteps::NotPresentReason);
    EXPECT_EQ(s.AreaReason(StatusRow::Ports), UploadSteps::NotAllowedReason);
    EXPECT_EQ(s.AreaReason(StatusRow::FileSharing), UploadSteps::NotAllowedReason);
    EXPECT_EQ(s.AreaReason(StatusRow::Apply), UploadSteps::NotWrittenReason);
    EXPECT_EQ(rig.rows.State(StatusRow::FileSharing), QStringLiteral("ok")) << "the wizard's row stays as drawn";
    for (const StatusRow area : {StatusRow::WiFi, StatusRow::Ports, StatusRow::FileSharing, StatusRow::Apply})
        EXPECT_EQ(s.AreaOutcome(area), UploadStep::Outcome::Skipped);
    EXPECT_EQ(s.AreaOutcome(StatusRow::Internet), UploadStep::Outcome::Done);
}

// Told to stop in the middle (Ctrl-C, SIGTERM): nothing goes out after that.
TEST(StepOutcome, NoRequestAfterTheClockIsInterrupted)
{
    for (const char* type : {"KMA-RG", "KMB-RG", "KMA-RG:rev.B"}) {
        SCOPED_TRACE(type);
        UploadRig rig(QString::fromLatin1(type));
        qsizetype seen = -1;
        rig.web.onRequest = [&](const QString&) {
            if (rig.web.requests.size() == 3) {
                rig.clock.Interrupt();
                seen = rig.web.requests.size();
            }
        };
        EXPECT_THROW(UploadRun::Run(rig.context), OperationCancelled);
        EXPECT_EQ(rig.web.requests.size(), seen) << rig.web.requests.join(u'\n').toStdString();
        EXPECT_FALSE(rig.session.ConfigSaved);
        EXPECT_TRUE(rig.context.steps.StoppedEarly());
    }
}

} // namespace
