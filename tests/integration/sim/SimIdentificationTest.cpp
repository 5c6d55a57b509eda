// The wizard's own identification and permission probes, over real HTTP, against each simulated type
// and firmware generation: the simulator's pages must carry the markers where the wizard looks.
#include "SimRunner.h"

#include "RecordingDialogs.h"
#include "core/catalogue/FirmwareCatalogue.h"
#include "core/session/Session.h"
#include "core/session/TDevice.h"
#include "core/identify/Page5Visit.h"
#include "core/session/SessionWizardHost.h"

#include "platform/CurlWebClient.h"

#include "ParamName.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// One row: the first four fields set up the simulator and the account, the rest is what the wizard
// must have found out.
struct IdentCase
{
    const char* type;
    // Empty selects the type's default firmware.
    const char* firmware;
    bool admin;
    const char* scenario; // JSON keys
    const char* devText;
    const char* versionText;
    const char* probe;
    bool hasPhone;
    bool hasWifi;
    bool useInternet;
};

// GoogleTest finds this by argument lookup and prints it for a failed row in place of the raw
// bytes.
void PrintTo(const IdentCase& c, std::ostream* os)
{
    *os << c.type << (*c.firmware ? " firmware " : "") << c.firmware << (c.admin ? " admin" : "") << " scenario "
        << c.scenario;
}

class SimIdentification : public ::testing::TestWithParam<IdentCase>
{
};

TEST_P(SimIdentification, WizardIdentifiesTheSimulatedTerminal)
{
    const IdentCase& c = GetParam();
    SimOptions o;
    o.type = QString::fromLatin1(c.type);
    o.firmware = QString::fromLatin1(c.firmware);
    o.address = QStringLiteral("127.0.0.37");
    // An empty object leaves the type's defaults as they are.
    o.scenario = QJsonDocument::fromJson(c.scenario).object();
    auto sim = SimRunner::Start(o);

    Settings settings;
    // The port is asked from the running simulator, so Start has to come before the settings are
    // filled in.
    settings.httpPort = sim->Port();
    Session session(settings);
    ParseFirmwareCatalogue(BuiltInCatalogue(), session.Catalogue);
    session.DevType = o.type;
    session.DevAddr = sim->Address();
    // Exactly one of the two flags is set. For the user account the session keeps the name and
    // password it starts with; the admin's have to be filled in.
    session.UseAdminAccount = c.admin;
    session.UseUserAccount = !c.admin;
    if (c.admin) {
        session.webUser = QStringLiteral("admin");
        session.webPassword = QStringLiteral("gravy");
    }
    CurlWebClient web(session);
    RecordingDialogs dialogs;
    SessionWizardHost host(session);
    // Declared last, so it is destroyed before the session, client, dialogs and host it was given.
    Page5Visit visit(session, web, dialogs, host);

    EXPECT_EQ(visit.Identify(), Identification::Outcome::VersionFound);
    // A message box would mean that the wizard complained on the way; its text is printed to show
    // the reason.
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxes.join(QLatin1Char('\n')).toStdString();
    // Stops here when no device was made, since the pointer is followed below.
    ASSERT_TRUE(session.Device);
    // The pages asked for are printed on a mismatch, which shows where the wizard looked for its
    // markers.
    EXPECT_EQ(visit.page.DevText.toStdString(), c.devText)
        << sim->JournalTargets().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(visit.page.VersionText.toStdString(), c.versionText);
    // The probe class shows which firmware generation the wizard decided on, even where the texts
    // would be the same.
    EXPECT_EQ(visit.identification.ProbeClass().toStdString(), c.probe);
    EXPECT_EQ(session.Device->HasPhone, c.hasPhone);
    EXPECT_EQ(session.Device->HasWifi, c.hasWifi);
    EXPECT_EQ(session.Device->UseInternet, c.useInternet);
}

INSTANTIATE_TEST_SUITE_P(
    TypesAndGenerations, SimIdentification,
    ::testing::Values(IdentCase{"KMA-RG", "", false, "{}", "KMA-RG 7702W", "5.0.2", "CheckServiceAllow_Deprecated",
                                true, true, true},
                      IdentCase{"KMA-RG", "6.1.1", false, R"({"wifi": false, "telephony": false})", "KMA-RG 7702",
                                "6.1.1", "CheckServiceAllow_Deprecated", false, false, true},
                      IdentCase{"KMA-RG:rev.B", "", false, "{}", "KMA-RG:rev.B WiFi", "3.13.5.0",
                                "CheckServiceAllow_Deprecated", true, true, true},
                      IdentCase{"KMB-RG", "2.2.1339", false, "{}", "KMB-RG WiFi", "2.2.1339",
                                "CheckServiceAllow_Deprecated", true, true, true},
                      // The admin account skips the user's PPPoE probe, so the Internet page stays off.
                      IdentCase{"KMB-RG", "2.2.1339", true, "{}", "KMB-RG WiFi", "2.2.1339",
                                "CheckServiceAllow_Deprecated", true, true, false},
                      IdentCase{"KMB-RG", "2.2.2858", false, "{}", "KMB-RG WiFi", "2.2.2858",
                                "CheckServiceAllow_Deprecated", true, true, true},
                      IdentCase{"KMB-RG", "2.8.4102", false, R"({"user_voice": false})", "KMB-RG 7702W", "2.8.4102",
                                "CheckServiceAllow_KmbRg_2_8", false, true, true},
                      IdentCase{"KMB-RG", "3.0.5120", false, R"({"user_pppoe": false})", "KMB-RG 7702W", "3.0.5120",
                                "CheckServiceAllow_KmbRg_2_8", true, true, false},
                      IdentCase{"KMB-RG:rev.B", "", false, "{}", "KMB-RG-B 7702W", "2.8.4102",
                                "CheckServiceAllow_KmbRg_RevB", true, true, true},
                      IdentCase{"KMB-RG:rev.C", "", false, "{}", "KMB-RG-C 7704W", "3.0.5120",
                                "CheckServiceAllow_KmbRg_RevC", true, true, true},
                      IdentCase{"KMB-2", "", false, "{}", "KMB-2 7700", "2.2.2858", "CheckServiceAllow_Deprecated",
                                false, false, true},
                      IdentCase{"KMB-2", "2.8.1200", false, "{}", "KMB-2 7700", "2.8.1200",
                                "CheckServiceAllow_Kmb2_2_8", false, false, true}),
    [](const auto& info) {
        return ParamName(std::string(info.param.type) + " " + info.param.firmware + (info.param.admin ? " admin" : ""),
                         info.index);
    });

// The telnet-enabling sequence of the update page, sent by the wizard's own client: a multipart form
// (fields built and encoded by the client), save, reboot.
TEST(SimWizardClient, KmaRgTelnetEnablingAndALongFormValue)
{
    SimOptions o;
    o.type = QStringLiteral("KMA-RG");
    o.address = QStringLiteral("127.0.0.38");
    o.timeScale = 0.0001;
    auto sim = SimRunner::Start(o);
    Settings settings;
    settings.httpPort = sim->Port();
    Session session(settings);
    session.DevType = o.type;
    session.DevAddr = sim->Address();
    CurlWebClient web(session);
    const QString base = QStringLiteral("http://%1:%2/cgi-bin/webif/user/").arg(sim->Address()).arg(sim->Port());

    // Held to the end of the test, so both forms below are posted while it is in force.
    const MultipartScope multipart(web);
    const QString settingsPage = web.FetchPage(base + QStringLiteral("system-settings.sh"));
    // The settings page has to offer the network services before the test goes on to change them.
    ASSERT_TRUE(settingsPage.contains(QStringLiteral("Сетевые сервисы")));
    // A value that is hard to encode: an equals sign, spaces, a two-byte letter and 90 more
    // characters. Encoded it takes at least 103 characters, above the 76 that a quoted-printable
    // line may hold, so it cannot go out as one plain line.
    const QString login = QStringLiteral("a=b é ") + QString(90, QLatin1Char('x'));
    web.PostMultipartForm(base + QStringLiteral("services-inet.sh"),
                          {{QStringLiteral("submit"), QStringLiteral("1")},
                           {QStringLiteral("proto"), QStringLiteral("pppoe")},
                           {QStringLiteral("username"), login},
                           {QStringLiteral("action"), QStringLiteral("Сохранить изменения")}});
    // The form calls the telnet switch lan_tel; the simulator's state shows it as lan_telnet.
    web.PostMultipartForm(base + QStringLiteral("system-netservices.sh"),
                          {{QStringLiteral("submit"), QStringLiteral("1")},
                           {QStringLiteral("lan_web"), QStringLiteral("1")},
                           {QStringLiteral("lan_ftp"), QStringLiteral("1")},
                           {QStringLiteral("lan_tel"), QStringLiteral("1")}});
    // Save comes before the reboot, in the order the wizard uses on a terminal.
    web.FetchPage(base + QStringLiteral("config.sh?mode=save"));
    web.FetchPage(base + QStringLiteral("reboot.sh?reboot=1"));
    const QJsonObject state = sim->State();
    EXPECT_TRUE(state.value(QStringLiteral("lan_telnet")).toBool());
    // Equality with the original text proves the whole way: encoded by the client, decoded by the
    // simulator, with no byte lost at a line break.
    EXPECT_EQ(state.value(QStringLiteral("pppoe")).toObject().value(QStringLiteral("username")).toString(), login);
    const QStringList targets = sim->JournalTargets();
    EXPECT_EQ(targets.last(), QStringLiteral("/cgi-bin/webif/user/reboot.sh?reboot=1"));
    // Entry 2 is the second form: 0 is the settings page, 1 the PPPoE form, 3 the save and 4 the
    // reboot. A request added before it shifts the index.
    const QJsonObject post = sim->Journal().at(2);
    EXPECT_EQ(post.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_TRUE(post.value(QStringLiteral("body")).toString().contains(QStringLiteral("name=\"lan_tel\"")));
}

} // namespace
