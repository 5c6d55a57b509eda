// Pages and markers of every family, the web accounts, and the session keys.
#include "SimHttp.h"
#include "SimRunner.h"

#include "core/web/SessionKeyScanner.h"

#include "ParamName.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace {

const SimAccount kUser{QStringLiteral("user"), QStringLiteral("pear")};
const SimAccount kAdmin{QStringLiteral("admin"), QStringLiteral("gravy")};

// Starts a simulator that lives as long as the returned pointer. Empty firmware and scenario leave
// the type's defaults. Simulators of one test share this address, so the port has to be asked from
// each one.
std::unique_ptr<SimRunner> StartSim(const QString& type, const QString& firmware = QString(),
                                    const QJsonObject& scenario = QJsonObject())
{
    SimOptions o;
    o.type = type;
    o.firmware = firmware;
    o.scenario = scenario;
    o.address = QStringLiteral("127.0.0.31");
    return SimRunner::Start(o);
}

// A marker on a line, and optionally what the line at an offset from it must contain.
struct MarkerCase
{
    // One row: which terminal to start, which account asks for which page, and what has to be
    // found there.
    const char* type;
    const char* firmware;
    bool admin;
    const char* target;
    // Read as UTF-8, since some markers are Cyrillic.
    const char* marker;
    int offset;           // 0: only the marker line
    const char* expected; // text the line at the offset contains
};

// Describes a failed row by terminal, account, page and marker.
void PrintTo(const MarkerCase& c, std::ostream* os)
{
    *os << c.type << (*c.firmware ? " firmware " : "") << c.firmware << (c.admin ? " admin " : " user ") << c.target
        << " \"" << c.marker << "\"";
}

// Holds no state: each row starts a simulator of its own, so rows cannot influence one another.
class SimMarkers : public ::testing::TestWithParam<MarkerCase>
{
};

TEST_P(SimMarkers, PageCarriesMarkerWhereTheWizardLooks)
{
    const MarkerCase& c = GetParam();
    auto sim = StartSim(QString::fromLatin1(c.type), QString::fromLatin1(c.firmware));
    const SimReply r = SimGet(sim->Address(), sim->Port(), c.target, c.admin ? kAdmin : kUser);
    ASSERT_EQ(r.status, 200) << c.target;
    const QStringList lines = r.Lines();
    const QString marker = QString::fromUtf8(c.marker);
    // Presence is checked on its own because LineAfter gives an empty string both for a missing
    // marker and for an offset past the end. This way the failure says which of the two it was.
    ASSERT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(marker); }))
        << c.type << " " << c.target << " lacks " << c.marker;
    // The offset counts from the first line with the marker. For "Версия прошивки" with offset 1,
    // the line below it must contain "<td>#5.0.2 ".
    EXPECT_TRUE(LineAfter(lines, marker, c.offset).contains(QString::fromUtf8(c.expected)))
        << c.type << " " << c.target << ": line " << c.offset << " after " << c.marker << " is "
        << LineAfter(lines, marker, c.offset).toStdString();
}

// An offset of 0 wants the text on the marker's own line; MER has its flag four lines below and
// PPPoE its state three lines below, so a line added to a page in between breaks the row. Type and
// marker repeat, as with KMB-RG and SIP, hence the index passed to ParamName.
INSTANTIATE_TEST_SUITE_P(
    Families, SimMarkers,
    ::testing::Values(
        // KMA-RG: model on the "Система -" line, PBX before the version, version on the next line after "#".
        MarkerCase{"KMA-RG", "", false, "/cgi-bin/webif/user/info.sh", "Система -", 0, "KMA-RG 7702W А"},
        MarkerCase{"KMA-RG", "", false, "/cgi-bin/webif/user/info.sh", "PBX", 0, "PBX"},
        MarkerCase{"KMA-RG", "", false, "/cgi-bin/webif/user/info.sh", "Версия прошивки", 1, "<td>#5.0.2 "},
        MarkerCase{"KMA-RG", "", false, "/cgi-bin/webif/user/system-settings.sh", "Сетевые сервисы", 0, "Сетевые"},
        MarkerCase{"KMA-RG", "4.1999.1", false, "/cgi-bin/webif/user/system-settings.sh", "Telnet", 0, "Telnet"},
        // KMA-RG:rev.B.
        MarkerCase{"KMA-RG:rev.B", "", false, "/info.html", "Board type:</td><td>", 0, "KMA-RG-7702-W</td>"},
        MarkerCase{"KMA-RG:rev.B", "", false, "/info.html", "Software Version:</td>", 1, "<td>3.13.5.0 ("},
        MarkerCase{"KMA-RG:rev.B", "", false, "/info.html", "SIP", 0, "SIP"},
        MarkerCase{"KMA-RG:rev.B", "", false, "/menu.html", "MER", 4, "1"},
        MarkerCase{"KMA-RG:rev.B", "", false, "/userwaninfo.cmd", "PPPoE", 3, "Enabled"},
        // KMB-RG, 2.2 generation: user account on devinfo.cmd, the menu with MER, the permission flags.
        MarkerCase{"KMB-RG", "", false, "/devinfo.cmd", "Software Version:</td><td>", 0, "2.2.1339</td>"},
        MarkerCase{"KMB-RG", "", false, "/devinfo.cmd", "Device type:</td><td>", 0, "KMB-RG 7702W</td>"},
        MarkerCase{"KMB-RG", "", false, "/devinfo.cmd", "SIP", 0, "SIP"},
        MarkerCase{"KMB-RG", "", false, "/devinfo.cmd", "PPPoE", 3, "Enabled"},
        MarkerCase{"KMB-RG", "", false, "/menu.html", "MER", 4, "1"},
        MarkerCase{"KMB-RG", "", false, "/menu.html", "SIP", 0, "SIP"},
        MarkerCase{"KMB-RG", "", false, "/main.html", "ppp_enabled", 0, "1"},
        MarkerCase{"KMB-RG", "", false, "/main.html", "sip_enabled", 0, "1"},
        MarkerCase{"KMB-RG", "", false, "/static/pppsettings.html", "username", 0, "username"},
        MarkerCase{"KMB-RG", "", false, "/static/sipsettings.html", "proxy", 0, "proxy"},
        MarkerCase{"KMB-RG", "", true, "/info.html", "Software Version:</td>", 1, "<td>2.2.1339</td>"},
        MarkerCase{"KMB-RG", "", true, "/info.html", "Board type:</td>", 1, "<td>KMB-RG 7702W</td>"},
        MarkerCase{"KMB-RG", "", true, "/wansrvc_ex.cmd?wanservice=0", "?sessionKey=", 0, "wansrvc_ex.cmd"},
        MarkerCase{"KMB-RG", "", true, "/voicesip_basic.html", "name=\"sessionKey\" value=", 0, "hidden"},
        MarkerCase{"KMB-RG", "", false, "/scvrtsrv.cmd?action=view", "&sessionKey=", 0, "scvrtsrv.cmd"},
        MarkerCase{"KMB-RG", "", false, "/wlcfg.html", "var sessionKey='", 0, "'"},
        MarkerCase{"KMB-RG", "", false, "/wlsecurity.html", "var sessionKey = '", 0, "'"},
        MarkerCase{"KMB-RG", "", false, "/defaultsettings.html", "'sessionKey=", 0, "'"},
        // The 2.2.2858 generation: main.html with numWl and the voice flags.
        MarkerCase{"KMB-2", "", false, "/main.html", "numWl", 0, "'0'"},
        MarkerCase{"KMB-RG", "2.2.2858", false, "/main.html", "numWl", 0, "'1'"},
        MarkerCase{"KMB-RG", "2.2.2858", false, "/main.html", "voip_enabled", 0, "'1'"},
        MarkerCase{"KMB-RG", "2.2.2858", false, "/main.html", "voiceProtocol", 0, "SIP"},
        MarkerCase{"KMB-RG", "2.2.2858", false, "/main.html", "isVoiceForUserAllowed ", 0, "1"},
        // Generation 2.8 and 3.0: the account's permissions in main.html, the rev.B-style pages.
        MarkerCase{"KMB-RG", "2.8.4102", false, "/main.html", "isPPPOEForUserAllowed", 0, "1"},
        MarkerCase{"KMB-RG:rev.B", "", false, "/main.html", "isPortMappingForUserAllowed", 0, "1"},
        MarkerCase{"KMB-RG:rev.C", "", false, "/main.html", "isVoiceForUserAllowed", 0, "1"},
        MarkerCase{"KMB-RG:rev.C", "", false, "/devinfo.cmd", "404 Not Found", 0, "404"},
        MarkerCase{"KMB-RG:rev.C", "", false, "/info.html", "Software Version:</td>", 1, "<td>3.0.5120</td>"},
        MarkerCase{"KMB-RG:rev.B", "", false, "/pppoeusr.cmd", "'pppUsername_", 0, "'pppUsername_1'"},
        MarkerCase{"KMB-RG:rev.B", "", false, "/pmap.html", "' name='sessionKey'>", 0, "value='"},
        MarkerCase{"KMB-RG:rev.B", "", false, "/userwaninfo.cmd", "PPPoE", 3, "Enabled"},
        MarkerCase{"KMB-2", "2.8.1200", false, "/main.html", "isPPPOEForUserAllowed", 0, "1"}),
    [](const auto& info) { return ParamName(std::string(info.param.type) + " " + info.param.marker, info.index); });

TEST(SimPages, MarkersAbsentWhenTheTerminalLacksTheFeature)
{
    // Telephony off and no WiFi: no SIP or PBX anywhere the wizard looks, numWl and the MER flag 0.
    const QJsonObject noPhone{{QStringLiteral("telephony"), false}, {QStringLiteral("wifi"), false}};
    // Both simulators of this test get the same scenario, one for each family of pages.
    auto kma = StartSim(QStringLiteral("KMA-RG"), QString(), noPhone);
    const SimReply info = SimGet(kma->Address(), kma->Port(), "/cgi-bin/webif/user/info.sh", kUser);
    EXPECT_FALSE(info.body.contains("PBX"));
    // The W for WiFi is gone from the model: 7702 where the default terminal shows 7702W.
    EXPECT_TRUE(LineAfter(info.Lines(), QStringLiteral("Система -"), 0).contains(QStringLiteral("KMA-RG 7702 А")));
    auto kmb = StartSim(QStringLiteral("KMB-RG"), QString(), noPhone);
    EXPECT_FALSE(SimGet(kmb->Address(), kmb->Port(), "/devinfo.cmd", kUser).body.contains("SIP"));
    const SimReply menu = SimGet(kmb->Address(), kmb->Port(), "/menu.html", kUser);
    EXPECT_FALSE(menu.body.contains("SIP"));
    // The MER entry itself may stay in the menu; what matters is that its flag, four lines below,
    // is not 1.
    EXPECT_FALSE(LineAfter(menu.Lines(), QStringLiteral("MER"), 4).contains(QLatin1Char('1')));
    // Without telephony the SIP page does not exist at all, so the answer is 404. A user who
    // merely lacks permission gets 401.
    EXPECT_EQ(SimGet(kmb->Address(), kmb->Port(), "/static/sipsettings.html", kUser).status, 404);
}

TEST(SimPages, PppoeLinkStateOnTheStatusLine)
{
    for (const char* link : {"up", "down"}) {
        // The link state is part of the scenario, so each state needs a new simulator.
        auto sim =
            StartSim(QStringLiteral("KMB-RG"), QString(), {{QStringLiteral("pppoe_link"), QString::fromLatin1(link)}});
        // Both pages have to agree on the state, in the same place relative to PPPoE.
        for (const QByteArray& page : {QByteArray("/devinfo.cmd"), QByteArray("/userwaninfo.cmd")}) {
            const QString status =
                LineAfter(SimGet(sim->Address(), sim->Port(), page, kUser).Lines(), QStringLiteral("PPPoE"), 3);
            // The whole line is compared, so extra spaces or a '\r' left at its end would fail
            // too.
            EXPECT_EQ(status, QString::fromLatin1(link) == QLatin1String("up") ? QStringLiteral("<td>Enabled</td>")
                                                                               : QStringLiteral("<td>Disabled</td>"))
                << link << " " << page.constData();
        }
    }
}

TEST(SimPages, CharsetIsDeclared)
{
    auto kma = StartSim(QStringLiteral("KMA-RG"));
    const SimReply r = SimGet(kma->Address(), kma->Port(), "/cgi-bin/webif/user/info.sh", kUser);
    // The charset is wanted twice, in the HTTP header and in the page itself.
    EXPECT_EQ(r.Header("Content-Type"), QByteArray("text/html; charset=UTF-8"));
    EXPECT_TRUE(r.body.contains("charset=UTF-8"));
}

TEST(SimPages, GenerationDecidesWhichPagesExist)
{
    // By default this type runs 2.2.2858, which sits between two generations: it has neither the
    // menu page of 2.2.1339 nor the port mapping page of the rev.B style.
    auto kmb2858 = StartSim(QStringLiteral("KMB-2"));
    EXPECT_EQ(SimGet(kmb2858->Address(), kmb2858->Port(), "/menu.html", kUser).status, 404);
    EXPECT_EQ(SimGet(kmb2858->Address(), kmb2858->Port(), "/pmap.html", kUser).status, 404);
    auto revC = StartSim(QStringLiteral("KMB-RG:rev.C"));
    EXPECT_EQ(SimGet(revC->Address(), revC->Port(), "/static/pppsettings.html", kUser).status, 404);
    // The "404 Not Found" of devinfo.cmd is a text with status 200, for the user account only.
    EXPECT_EQ(SimGet(revC->Address(), revC->Port(), "/devinfo.cmd", kUser).status, 200);
    // For the admin the same address gives the real device page.
    EXPECT_TRUE(SimGet(revC->Address(), revC->Port(), "/devinfo.cmd", kAdmin).body.contains("Software Version:"));
}

// One row: an account, a page, and the status the terminal must answer with.
struct AccountCase
{
    const char* type;
    // An empty account makes SimRequest leave out the Authorization header altogether.
    SimAccount account;
    const char* target;
    int status;
};

// Names the account by its user and leaves out the password.
void PrintTo(const AccountCase& c, std::ostream* os)
{
    *os << c.type << " as \"" << c.account.user.toStdString() << "\" " << c.target << " -> " << c.status;
}

class SimAccounts : public ::testing::TestWithParam<AccountCase>
{
};

TEST_P(SimAccounts, WebAccountDecides)
{
    const AccountCase& c = GetParam();
    auto sim = StartSim(QString::fromLatin1(c.type));
    const SimReply r = SimGet(sim->Address(), sim->Port(), c.target, c.account);
    EXPECT_EQ(r.status, c.status) << c.type << " " << c.account.user.toStdString() << " " << c.target;
    // A 401 has to name the Basic scheme, otherwise a client is not told how to log in.
    if (c.status == 401) {
        EXPECT_TRUE(r.Header("WWW-Authenticate").startsWith("Basic realm="));
    }
}

// KMA-RG refuses the admin account even with the password that KMB-RG takes. Other rows swap the
// passwords of the two accounts or use an unknown name. The last two rows tell the refusals apart:
// 401 for a page the user may not see, 404 for a page that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Types, SimAccounts,
    ::testing::Values(
        AccountCase{"KMA-RG", kUser, "/cgi-bin/webif/user/info.sh", 200},
        AccountCase{"KMA-RG", {QStringLiteral("user"), QStringLiteral("apple")}, "/cgi-bin/webif/user/info.sh", 401},
        AccountCase{"KMA-RG", kAdmin, "/cgi-bin/webif/user/info.sh", 401},
        AccountCase{"KMA-RG", {}, "/cgi-bin/webif/user/info.sh", 401},
        AccountCase{"KMA-RG:rev.B", {QStringLiteral("user"), QStringLiteral("gravy")}, "/info.html", 401},
        AccountCase{"KMB-RG", kAdmin, "/info.html", 200},
        AccountCase{"KMB-RG", {QStringLiteral("admin"), QStringLiteral("pear")}, "/info.html", 401},
        AccountCase{"KMB-RG:rev.B", {QStringLiteral("root"), QStringLiteral("pear")}, "/devinfo.cmd", 401},
        AccountCase{"KMB-RG:rev.C", kUser, "/wansrvc_ex.cmd?wanservice=0", 401},
        AccountCase{"KMB-2", kUser, "/voicesip_basic.html", 401},
        AccountCase{"KMB-2", kUser, "/no-such-page.html", 404}),
    [](const auto& info) {
        return ParamName(std::string(info.param.type) + " " + info.param.account.user.toStdString() + " " +
                             info.param.target,
                         info.index);
    });

TEST(SimAccounts, UserPermissionsOfTheScenario)
{
    // Takes both permissions from the user but leaves telephony itself on, so the pages still
    // exist.
    auto sim = StartSim(QStringLiteral("KMB-RG"), QString(),
                        {{QStringLiteral("user_pppoe"), false}, {QStringLiteral("user_voice"), false}});
    EXPECT_EQ(SimGet(sim->Address(), sim->Port(), "/static/pppsettings.html", kUser).status, 401);
    EXPECT_EQ(SimGet(sim->Address(), sim->Port(), "/static/sipsettings.html", kUser).status, 401);
    // The same page still opens for the admin, which shows that the refusal depends on the
    // account.
    EXPECT_EQ(SimGet(sim->Address(), sim->Port(), "/static/pppsettings.html", kAdmin).status, 200);
    const QStringList main = SimGet(sim->Address(), sim->Port(), "/main.html", kUser).Lines();
    // The flags on the main page have to agree with the refusals above, since the wizard reads
    // them there.
    EXPECT_FALSE(LineAfter(main, QStringLiteral("ppp_enabled"), 0).contains(QLatin1Char('1')));
    EXPECT_FALSE(LineAfter(main, QStringLiteral("sip_enabled"), 0).contains(QLatin1Char('1')));
}

TEST(SimAccounts, PasswordsComeFromTheScenario)
{
    auto sim =
        StartSim(QStringLiteral("KMB-RG"), QString(), {{QStringLiteral("user_password"), QStringLiteral("plum")}});
    // The scenario's password replaces the default one; the old one no longer opens the page.
    EXPECT_EQ(SimGet(sim->Address(), sim->Port(), "/devinfo.cmd", kUser).status, 401);
    EXPECT_EQ(
        SimGet(sim->Address(), sim->Port(), "/devinfo.cmd", {QStringLiteral("user"), QStringLiteral("plum")}).status,
        200);
}

// The key as the wizard cuts it out of a page: the digits after the form's marker.
QString KeyOf(const SimReply& r)
{
    // The alternatives cover the seven key forms, and the first match on the page counts. In the
    // form that ends in "' name='sessionKey'>" the key stands before the marker, so it is found by
    // the value=' in front of it. The expression is compiled once and kept for later calls.
    static const QRegularExpression re(
        QStringLiteral("(?:[&?']sessionKey=|sessionKey ?= ?'|value='|name=\"sessionKey\" value=\")([0-9]+)"));
    const auto m = re.match(QString::fromLatin1(r.body));
    // Empty when the page carries no key.
    return m.hasMatch() ? m.captured(1) : QString();
}

// The parameter is the number of the key form.
class SimKeyForms : public ::testing::TestWithParam<int>
{
};

TEST_P(SimKeyForms, EachFormCarriesAFreshKeyOfEightDigitsOrMore)
{
    const int form = GetParam();
    // Indexed by form number. Entry 0 is a filler that lets form 1 sit at index 1, and the range
    // of the suite below has to stay within this table.
    static const char* const markers[] = {"",
                                          "&sessionKey=",
                                          "?sessionKey=",
                                          "'sessionKey=",
                                          "var sessionKey = '",
                                          "var sessionKey='",
                                          "' name='sessionKey'>",
                                          "name=\"sessionKey\" value="};
    // The scenario fixes the form, so the same page can be asked for in all seven.
    auto sim = StartSim(QStringLiteral("KMB-RG:rev.B"), QString(), {{QStringLiteral("session_key_form"), form}});
    // The second request matters: it makes the terminal issue a new key, and the first one becomes
    // stale.
    const SimReply first = SimGet(sim->Address(), sim->Port(), "/pmap.html", kUser);
    const SimReply second = SimGet(sim->Address(), sim->Port(), "/pmap.html", kUser);
    const QString line = LineAfter(first.Lines(), QString::fromLatin1(markers[form]), 0);
    // An empty line means that the page does not carry the marker of this form.
    ASSERT_FALSE(line.isEmpty()) << "form " << form;
    const QString key = KeyOf(first);
    EXPECT_GE(key.size(), 8);
    // Ties the key to the marker: it has to be on that very line and not elsewhere on the page.
    EXPECT_TRUE(line.contains(key));
    // The wizard's own scanner finds the same key.
    EXPECT_EQ(SessionKeyScanner::Scan(first.Lines()), key);
    // A key that stayed the same would make the check with the stale key below meaningless.
    EXPECT_NE(key, KeyOf(second));
    // Only the key of the latest page is accepted.
    const QByteArray query = "/pmap.cgi?lanGroupCfgList=eth0.0/1|eth1.0/0|eth2.0/0|eth3.0/0|wl0/0&sessionKey=";
    // The stale key goes first, while the port still is PC, so an unwanted change would show.
    // After the refusal the latest key must still work and turn the same port into STB.
    EXPECT_EQ(SimGet(sim->Address(), sim->Port(), query + key.toLatin1(), kUser).status, 403);
    EXPECT_EQ(sim->State().value(QStringLiteral("port_roles")).toArray().at(0).toString(), QStringLiteral("PC"));
    EXPECT_EQ(SimGet(sim->Address(), sim->Port(), query + KeyOf(second).toLatin1(), kUser).status, 200);
    EXPECT_EQ(sim->State().value(QStringLiteral("port_roles")).toArray().at(0).toString(), QStringLiteral("STB"));
}

// The upper bound is not included, so this runs forms 1 to 7.
INSTANTIATE_TEST_SUITE_P(Forms, SimKeyForms, ::testing::Range(1, 8));

TEST(SimKeys, MissingKeyRefusedAndRefusalStatusSelectable)
{
    // With the refusal status set to 200, a refused request looks like a success by its status,
    // and just the text of the page tells them apart.
    auto sim = StartSim(QStringLiteral("KMB-RG"), QString(), {{QStringLiteral("session_key_refusal"), 200}});
    // Opening the page makes the terminal issue a key. The reply is dropped on purpose, as the
    // next request leaves the key out.
    SimGet(sim->Address(), sim->Port(), "/wlcfg.html", kUser);
    const SimReply r = SimGet(sim->Address(), sim->Port(), "/wlcfg.wl?wlEnbl=1&wlSsid=abc", kUser);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.contains("Invalid session key"));
    // The request asked to switch WiFi on with wlEnbl=1; the state shows that the refusal came
    // before any change.
    EXPECT_FALSE(sim->State().value(QStringLiteral("wifi")).toObject().value(QStringLiteral("enabled")).toBool());
    // The older generation takes its SIP settings without a key; rev.B-style terminals do not.
    EXPECT_EQ(
        SimGet(sim->Address(), sim->Port(), "/sipsettings/set/?proxy=sip.example&enabled0=1&number0=100", kUser).status,
        200);
    // The same request as above, on a terminal that wants a key. No refusal status is set in this
    // scenario, so the default 403 applies.
    auto revB = StartSim(QStringLiteral("KMB-RG:rev.B"));
    EXPECT_EQ(SimGet(revB->Address(), revB->Port(), "/sipsettings/set/?proxy=sip.example&enabled0=1&number0=100", kUser)
                  .status,
              403);
}

} // namespace
