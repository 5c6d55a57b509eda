// State changes by the configuration requests, the journal, reboots, faults and the two ways of
// starting a simulator.
#include "SimHttp.h"
#include "SimHttpParser.h"
#include "SimJournal.h"
#include "SimRunner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Drives simulated terminals over HTTP and checks what a request leaves behind: on the status
// pages, in State() and in the journal. StartSim covers the common case of a simulator inside the
// test process; tests that need other options fill SimOptions themselves, and two run the kmsim
// program as a separate process. Where a change needs a session key, the test first gets a page,
// takes the key out with KeyOf and sends it under the same account. The last test uses SimJournal
// directly, without a simulator.
const SimAccount kUser{QStringLiteral("user"), QStringLiteral("pear")};
const SimAccount kAdmin{QStringLiteral("admin"), QStringLiteral("gravy")};

// The caller owns the simulator and has to keep the pointer for as long as it sends requests. The
// port isn't set here, so tests ask for it through Port().
std::unique_ptr<SimRunner> StartSim(const QString& type, const QJsonObject& scenario = QJsonObject(),
                                    const QString& firmware = QString())
{
    SimOptions o;
    o.type = type;
    o.firmware = firmware;
    o.scenario = scenario;
    o.address = QStringLiteral("127.0.0.32");
    // Scenario seconds pass as milliseconds: a reboot_seconds of 20 takes 20 ms.
    o.timeScale = 0.001;
    return SimRunner::Start(o);
}

// Pages carry the key in several forms: in a link, in a script assignment or in a form field. The
// first match in the page wins, and its digits are returned; a page with no match gives an empty
// string.
QString KeyOf(const SimReply& r)
{
    static const QRegularExpression re(
        QStringLiteral("(?:[&?']sessionKey=|sessionKey ?= ?'|value='|name=\"sessionKey\" value=\")([0-9]+)"));
    return re.match(QString::fromLatin1(r.body)).captured(1);
}

// Returns the lines from the heading that contains the title up to the first line that is exactly
// "</div>". The comparison doesn't trim, so an indented closing tag won't end the section. An
// unknown title gives an empty string.
QString Section(const SimReply& page, const QString& title)
{
    const QStringList lines = page.Lines();
    QString out;
    bool in = false;
    for (const QString& l : lines) {
        if (l.contains(QStringLiteral("<h3>")) && l.contains(title))
            in = true;
        if (in)
            out += l + QLatin1Char('\n');
        if (in && l == QLatin1String("</div>"))
            break;
    }
    return out;
}

TEST(SimState, KmaRgFormsStagedUntilSavedThenOnTheStatusPage)
{
    auto sim = StartSim(QStringLiteral("KMA-RG"));
    const QByteArray inet = "/cgi-bin/webif/user/services-inet.sh";
    // The button label is sent as UTF-8 bytes, because the multipart fields are byte arrays.
    const QByteArray save = QStringLiteral("Сохранить изменения").toUtf8();
    ASSERT_EQ(SimPostMultipart(sim->Address(), sim->Port(), inet, kUser,
                               {{"submit", "1"},
                                {"startup", "auto"},
                                {"proto", "pppoe"},
                                {"username", "abonent=7"},
                                {"password", "s3cret"},
                                {"password_changed", "true"},
                                {"mtu", ""},
                                {"lan_ip", "192.168.0.1"},
                                {"lan_mask", "255.255.255.0"},
                                {"action", save}})
                  .status,
              200);
    ASSERT_EQ(SimPostMultipart(sim->Address(), sim->Port(), "/cgi-bin/webif/user/services-ports.sh", kUser,
                               {{"submit", "1"},
                                {"port1", "Internet"},
                                {"port2", "STB"},
                                {"port3", "VoIP"},
                                {"port4", "Internet"},
                                {"iptv", "1"},
                                {"action", save}})
                  .status,
              200);
    const QByteArray info = "/cgi-bin/webif/user/info.sh";
    // The form was accepted, but the status page must still show the old settings; only the
    // unsaved_changes flag tells that something is waiting.
    EXPECT_FALSE(Section(SimGet(sim->Address(), sim->Port(), info, kUser), QStringLiteral("Интернет"))
                     .contains(QStringLiteral("abonent=7")));
    EXPECT_TRUE(sim->State().value(QStringLiteral("unsaved_changes")).toBool());
    // This request applies both staged forms at once, so the checks below cover the Internet
    // settings and the port roles together.
    ASSERT_EQ(SimGet(sim->Address(), sim->Port(), "/cgi-bin/webif/user/config.sh?mode=save", kUser).status, 200);
    const SimReply page = SimGet(sim->Address(), sim->Port(), info, kUser);
    EXPECT_TRUE(Section(page, QStringLiteral("Интернет")).contains(QStringLiteral("abonent=7")));
    // The form gave port2 the role STB, so the number 2 has to stand in that section.
    EXPECT_TRUE(Section(page, QStringLiteral("STB")).contains(QStringLiteral("<td>2</td>")));
    const QJsonObject state = sim->State();
    EXPECT_EQ(state.value(QStringLiteral("pppoe")).toObject().value(QStringLiteral("password")).toString(),
              QStringLiteral("s3cret"));
    // The array counts from 0 and the form from 1, so index 2 is port3.
    EXPECT_EQ(state.value(QStringLiteral("port_roles")).toArray().at(2).toString(), QStringLiteral("VoIP"));
}

TEST(SimState, KmaRgTelnetSwitchedOnByEitherForm)
{
    for (const QByteArray& script : {QByteArray("system-netservices.sh"), QByteArray("system-telnet.sh")}) {
        // A new simulator for each script, so that telnet switched on by the first can't make the
        // second pass.
        auto sim = StartSim(QStringLiteral("KMA-RG"));
        // The two forms name the telnet switch differently: lan in one, lan_tel in the other. Both
        // must end in the same lan_telnet state.
        const QList<QPair<QByteArray, QByteArray>> fields =
            script == "system-telnet.sh" ? QList<QPair<QByteArray, QByteArray>>{{"submit", "1"}, {"lan", "1"}}
                                         : QList<QPair<QByteArray, QByteArray>>{
                                               {"submit", "1"}, {"lan_web", "1"}, {"lan_ftp", "1"}, {"lan_tel", "1"}};
        SimPostMultipart(sim->Address(), sim->Port(), "/cgi-bin/webif/user/" + script, kUser, fields);
        // Still off here, as the form is only staged; the save request on the next line makes it
        // count.
        EXPECT_FALSE(sim->State().value(QStringLiteral("lan_telnet")).toBool()) << script.constData();
        SimGet(sim->Address(), sim->Port(), "/cgi-bin/webif/user/config.sh?mode=save", kUser);
        EXPECT_TRUE(sim->State().value(QStringLiteral("lan_telnet")).toBool()) << script.constData();
    }
}

TEST(SimState, RevBStyleSettingsShowOnTheStatusPage)
{
    auto sim = StartSim(QStringLiteral("KMB-RG:rev.C"));
    const QString host = sim->Address();
    const quint16 port = sim->Port();
    SimGet(host, port, "/pppoeusr.cmd", kUser);
    // The key is read again before each of the changes below, from a page fetched just ahead of
    // the request that uses it.
    QString key = KeyOf(SimGet(host, port, "/pmap.html", kUser));
    ASSERT_EQ(SimGet(host, port,
                     "/pppoeusr.cmd?action=savapply&pppEnable_1=1&pppUsername_1=abc@isp&pppPassword_1=pw&sessionKey=" +
                         key.toLatin1(),
                     kUser)
                  .status,
              200);
    key = KeyOf(SimGet(host, port, "/scvrtsrv.cmd?action=view", kUser));
    // The protocol and port values end in a comma, as list items. The stored rule must hold them
    // without it: "1," becomes tcp and "1235," becomes 1235. The rule name also tests decoding,
    // since its plus signs arrive as %2B.
    SimGet(host, port,
           "/scvrtsrv.cmd?action=add&srvName=DC%2B%2B%20TCP&dstWanIf=ppp0.1&srvAddr=192.168.1.2&proto=1,&eStart=1234,"
           "&eEnd=1235,&iStart=1234,&iEnd=1235,&sessionKey=" +
               key.toLatin1(),
           kUser);
    key = KeyOf(SimGet(host, port, "/pmap.html", kUser));
    // Two phone lines are sent, the second one disabled and blank. The status page is then checked
    // for the first, 5551, as Up.
    SimGet(host, port,
           "/sipsettings/set/?proxy=sip.isp&enabled0=1&number0=5551&auth0=5551&password0=x&password0_changed=1"
           "&enabled1=&number1=&auth1=&password1=&password1_changed=1&sessionKey=" +
               key.toLatin1(),
           kUser);
    key = KeyOf(SimGet(host, port, "/wlcfg.html", kUser));
    SimGet(host, port, "/wlcfg.wl?wlEnbl=1&wlSsid=Home&wlCountry=RU&sessionKey=" + key.toLatin1(), kUser);
    key = KeyOf(SimGet(host, port, "/wlsecurity.html", kUser));
    // The mode is sent as "psk psk2", with %20 for the blank, and the status page must show it as
    // wpa_wpa2 next to the network name set by the earlier request.
    SimGet(host, port,
           "/wlsecurity.wl?wlSsidIdx=0&wlAuthMode=psk%20psk2&wlWpaPsk=key12345&wlWpaGtkRekey=0&wlWpa=tkip+aes"
           "&sessionKey=" +
               key.toLatin1(),
           kUser);
    const SimReply status = SimGet(host, port, "/userwaninfo.cmd", kUser);
    const QStringList lines = status.Lines();
    EXPECT_EQ(LineAfter(lines, QStringLiteral("PPPoE"), 2), QStringLiteral("<td>abc@isp</td>"));
    EXPECT_TRUE(status.body.contains("DC++ TCP"));
    EXPECT_TRUE(status.body.contains("<td>5551</td><td>Up</td>"));
    EXPECT_TRUE(status.body.contains("<td>On</td><td>Home</td><td>wpa_wpa2</td>"));
    // One rule was added to a new simulator, so it is looked for at index 0.
    const QJsonObject rule = sim->State().value(QStringLiteral("forwarding")).toArray().at(0).toObject();
    EXPECT_EQ(rule.value(QStringLiteral("proto")).toString(), QStringLiteral("tcp"));
    EXPECT_EQ(rule.value(QStringLiteral("external_end")).toString(), QStringLiteral("1235"));
}

TEST(SimState, OlderKmbAndAdminRequestsShowOnDevinfo)
{
    auto sim = StartSim(QStringLiteral("KMB-RG"));
    // The user name passes two encodings: %26 is decoded to & when stored, then escaped to &amp;
    // on the page. A bare & in the request would have split the value into two fields.
    SimGet(sim->Address(), sim->Port(), "/pppsettings/set/?username=old%26user&password=p", kUser);
    EXPECT_EQ(LineAfter(SimGet(sim->Address(), sim->Port(), "/devinfo.cmd", kUser).Lines(), QStringLiteral("PPPoE"), 2),
              QStringLiteral("<td>old&amp;user</td>"));
    // The key is fetched as the administrator, because the change below is sent under that
    // account.
    const QString key = KeyOf(SimGet(sim->Address(), sim->Port(), "/wansrvc_ex.cmd?wanservice=0", kAdmin));
    SimGet(sim->Address(), sim->Port(),
           "/wansrvc_ex.cmd?wanservice=0&sessionKey=" + key.toLatin1() +
               "&enblService=1&serviceName=PPPoE&ntwkPrtcl=12&useTaggedService=0&pppUserName=adm&pppPassword=q"
               "&enblNat_pppoe=1&pppAuthMethod=0&submit=+Apply%2FSave+",
           kAdmin);
    // Both requests write the same pppoe state, so adm has to replace the name set through the
    // first one.
    EXPECT_EQ(sim->State().value(QStringLiteral("pppoe")).toObject().value(QStringLiteral("username")).toString(),
              QStringLiteral("adm"));
}

TEST(SimJournal, RecordsRawTargetsHeadersAndBodiesWithoutTheWebPassword)
{
    auto sim = StartSim(QStringLiteral("KMB-RG"));
    // The target mixes an escaped &, a name without a value, a second equals sign, an escaped
    // percent sign and both ways to write a blank. Decoding and encoding it again could change the
    // text, so an equal journal entry shows that the raw form was kept.
    const QByteArray target = "/pppsettings/set/?username=a%26b&c&password=x=y%25&sp=%20+";
    SimGet(sim->Address(), sim->Port(), target, kUser);
    // A refused request must be journalled too, with status 401.
    SimGet(sim->Address(), sim->Port(), "/devinfo.cmd", {QStringLiteral("user"), QStringLiteral("wrongpass")});
    // The length is given because these bytes are binary data, not text. FF FE 01 in base64 is
    // //4B, the value expected from the journal below.
    SimRequest(sim->Address(), sim->Port(), "POST", "/static/pppsettings.html", kUser, QByteArray("\xff\xfe\x01", 3),
               "application/octet-stream");
    // A raw blank inside the target is kept too.
    SimGet(sim->Address(), sim->Port(), "/wlcfg.wl?wlSsid=my net&x=1", kUser);
    const QStringList targets = sim->JournalTargets();
    // Stops the test here if an entry is absent, since the checks below index the lists directly.
    ASSERT_EQ(targets.size(), 4);
    EXPECT_EQ(targets[3], QStringLiteral("/wlcfg.wl?wlSsid=my net&x=1"));
    EXPECT_EQ(targets[0], QString::fromLatin1(target));
    // The journal keeps a%26b as sent while the settings hold the decoded a&b.
    EXPECT_EQ(sim->State().value(QStringLiteral("pppoe")).toObject().value(QStringLiteral("username")).toString(),
              QStringLiteral("a&b"));
    const QList<QJsonObject> journal = sim->Journal();
    EXPECT_EQ(journal[0].value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    EXPECT_EQ(journal[0].value(QStringLiteral("status")).toInt(), 200);
    EXPECT_EQ(journal[1].value(QStringLiteral("status")).toInt(), 401);
    ASSERT_TRUE(journal[1].contains(QStringLiteral("time_ms")));
    // Less or equal, because two quick requests can carry the same time.
    EXPECT_LE(journal[0].value(QStringLiteral("time_ms")).toDouble(),
              journal[1].value(QStringLiteral("time_ms")).toDouble());
    // The header is replaced by an object with just the user name. Basic authorization is only
    // base64, so keeping the original text would give the password away.
    EXPECT_EQ(journal[1].value(QStringLiteral("headers")).toObject().value(QStringLiteral("Authorization")).toObject(),
              QJsonObject({{QStringLiteral("user"), QStringLiteral("user")}}));
    EXPECT_EQ(journal[2].value(QStringLiteral("body_base64")).toString(), QStringLiteral("//4B"));
    // Looks through every entry for the correct password, the wrong one that was tried, and the
    // base64 form of the correct login.
    for (const auto& e : journal) {
        const QByteArray text = QJsonDocument(e).toJson();
        EXPECT_FALSE(text.contains("pear")) << text.constData();
        EXPECT_FALSE(text.contains("wrongpass")) << text.constData();
        EXPECT_FALSE(text.contains(QByteArray("user:pear").toBase64())) << text.constData();
    }
}

TEST(SimJournal, FileMasksTheSettingsSecretsUnlessRaw)
{
    QTemporaryDir dir;
    // The same three requests run with masking and with journalRaw, each into its own file, so the
    // two results differ only by that option.
    for (const bool raw : {false, true}) {
        SimOptions o;
        o.type = QStringLiteral("KMA-RG");
        o.address = QStringLiteral("127.0.0.39");
        o.journalFile = dir.filePath(raw ? QStringLiteral("raw.jsonl") : QStringLiteral("masked.jsonl"));
        o.journalRaw = raw;
        auto sim = SimRunner::Start(o);
        SimPostMultipart(
            sim->Address(), sim->Port(), "/cgi-bin/webif/user/services-inet.sh", kUser,
            {{"submit", "1"}, {"username", "login1"}, {"password", "Top5ecret"}, {"password_changed", "true"}});
        // Two differently named secrets beside a harmless ssid, to check that masking picks single
        // fields and doesn't blank the whole query.
        SimGet(sim->Address(), sim->Port(), "/cgi-bin/webif/user/x.sh?wlWpaPsk=Top5ecret&authpass1=Top5ecret&ssid=net",
               kUser);
        SimRequest(sim->Address(), sim->Port(), "POST", "/cgi-bin/webif/user/y.sh", kUser,
                   "pppPassword_1=Top5ecret&a=1", "application/x-www-form-urlencoded");
        // In memory the requests stay as sent.
        EXPECT_TRUE(sim->JournalTargets().value(1).contains(QStringLiteral("wlWpaPsk=Top5ecret")));
        // Stopped before the file is read, so that nothing is still writing to it.
        sim->Stop();
        QFile file(o.journalFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // One line for each of the three requests, which also means that no entry may spread over
        // several lines.
        EXPECT_EQ(text.count('\n'), 3);
        // One check for both passes: the secret has to be present in the raw file and absent from
        // the masked one.
        EXPECT_EQ(text.contains("Top5ecret"), raw);
        EXPECT_TRUE(text.contains("login1"));
        if (!raw) {
            // Only the values turn into ***; names, order and the other fields stay, so a masked
            // journal still shows which settings were sent.
            EXPECT_TRUE(text.contains("/cgi-bin/webif/user/x.sh?wlWpaPsk=***&authpass1=***&ssid=net"));
            EXPECT_TRUE(text.contains("pppPassword_1=***&a=1"));
            EXPECT_TRUE(text.contains("\"redacted\":true"));
        }
    }
}

// Polls until the terminal answers again; bounded so a broken reboot fails instead of hanging.
bool WaitUntilReachable(SimRunner& sim)
{
    // At least 5 seconds of pauses, 500 times 10 ms, plus the time the requests take. The page
    // asked for is one of KMA-RG, so a test of another type needs its own loop.
    for (int i = 0; i < 500; ++i) {
        if (SimGet(sim.Address(), sim.Port(), "/cgi-bin/webif/user/info.sh", kUser, 1000).status == 200)
            return true;
        QThread::msleep(10);
    }
    return false;
}

TEST(SimReboot, UnreachableForTheScaledTimeAndUnsavedChangesLost)
{
    // Options are filled by hand because StartSim would scale the 30 seconds down to 30 ms, and
    // the terminal could be back before the check.
    SimOptions o;
    o.type = QStringLiteral("KMA-RG");
    o.address = QStringLiteral("127.0.0.33");
    o.timeScale = 1;
    // Long enough that the check below always lands inside the reboot.
    o.scenario = {{QStringLiteral("reboot_seconds"), 30}};
    auto sim = SimRunner::Start(o);
    SimPostMultipart(sim->Address(), sim->Port(), "/cgi-bin/webif/user/system-telnet.sh", kUser,
                     {{"submit", "1"}, {"lan", "1"}});
    ASSERT_EQ(SimGet(sim->Address(), sim->Port(), "/cgi-bin/webif/user/reboot.sh?reboot=1", kUser).status, 200);
    // Status 0 stands for no HTTP reply at all.
    EXPECT_EQ(SimGet(sim->Address(), sim->Port(), "/cgi-bin/webif/user/info.sh", kUser, 1000).status, 0);

    auto fast = StartSim(QStringLiteral("KMA-RG"), {{QStringLiteral("reboot_seconds"), 20}}); // 20 ms scaled
    SimPostMultipart(fast->Address(), fast->Port(), "/cgi-bin/webif/user/system-telnet.sh", kUser,
                     {{"submit", "1"}, {"lan", "1"}});
    SimGet(fast->Address(), fast->Port(), "/cgi-bin/webif/user/reboot.sh?reboot=1", kUser);
    ASSERT_TRUE(WaitUntilReachable(*fast));
    // Telnet was switched on but never saved, so after the reboot both the setting and the unsaved
    // flag must be gone. The counter shows that a reboot really took place.
    const QJsonObject state = fast->State();
    EXPECT_EQ(state.value(QStringLiteral("reboots")).toInt(), 1);
    EXPECT_FALSE(state.value(QStringLiteral("lan_telnet")).toBool());
    EXPECT_FALSE(state.value(QStringLiteral("unsaved_changes")).toBool());
}

TEST(SimReboot, CutsConnectionsStillOpen)
{
    // Scaled, the reboot lasts 10 seconds, longer than the 5 second wait below, so the connection
    // has to be cut by the reboot starting and not by the terminal coming back. The stall fault
    // keeps the request for main.html unanswered.
    auto sim =
        StartSim(QStringLiteral("KMB-RG"),
                 {{QStringLiteral("reboot_seconds"), 10000},
                  {QStringLiteral("faults"), QJsonObject{{QStringLiteral("main.html"), QStringLiteral("stall")}}}});
    // A bare socket is used so that the connection stays open while other requests run. The
    // request is written by hand, and the empty line at its end completes it.
    QTcpSocket stalled;
    stalled.connectToHost(sim->Address(), sim->Port());
    ASSERT_TRUE(stalled.waitForConnected(5000));
    stalled.write("GET /main.html HTTP/1.1\r\nAuthorization: Basic " + QByteArray("user:pear").toBase64() + "\r\n\r\n");
    ASSERT_TRUE(stalled.waitForBytesWritten(5000));
    // The stalled request is journalled once it has been read: then the reboot comes.
    for (int i = 0; i < 500 && sim->Journal().isEmpty(); ++i)
        QThread::msleep(10);
    const QString key = KeyOf(SimGet(sim->Address(), sim->Port(), "/defaultsettings.html", kUser));
    ASSERT_EQ(SimGet(sim->Address(), sim->Port(), "/rebootinfo.cgi?sessionKey=" + key.toLatin1(), kUser).status, 200);
    // The state is looked at first because waitForDisconnected returns false on a socket that is
    // already unconnected.
    EXPECT_TRUE(stalled.state() == QAbstractSocket::UnconnectedState || stalled.waitForDisconnected(5000));
    // The stalled request must not receive even part of an answer before the cut.
    EXPECT_TRUE(stalled.readAll().isEmpty());
}

TEST(SimReboot, FactoryResetRestoresTheScenarioSettings)
{
    auto sim = StartSim(QStringLiteral("KMB-RG"), {{QStringLiteral("reboot_seconds"), 10}});
    // Gives the reset something to undo: without this the empty user name below would prove
    // nothing.
    SimGet(sim->Address(), sim->Port(), "/pppsettings/set/?username=u&password=p", kUser);
    const QString key = KeyOf(SimGet(sim->Address(), sim->Port(), "/defaultsettings.html", kUser));
    ASSERT_EQ(SimGet(sim->Address(), sim->Port(), "/restoreinfo.cgi?sessionKey=" + key.toLatin1(), kUser).status, 200);
    // Waits for the end of the reboot that follows the reset, 10 ms after scaling, with a page of
    // this type of terminal.
    for (int i = 0; i < 500 && SimGet(sim->Address(), sim->Port(), "/devinfo.cmd", kUser, 1000).status != 200; ++i)
        QThread::msleep(10);
    const QJsonObject state = sim->State();
    EXPECT_EQ(state.value(QStringLiteral("factory_resets")).toInt(), 1);
    // The scenario sets no PPPoE user, so going back to it means an empty name.
    EXPECT_TRUE(state.value(QStringLiteral("pppoe")).toObject().value(QStringLiteral("username")).toString().isEmpty());
}

TEST(SimFaults, InjectedAsTheScenarioSays)
{
    // A fault is written as a number for the HTTP status, as a string for the kind, or as an
    // object when it also needs a limit such as times. The keys are paths without the leading
    // slash.
    QJsonObject faults{{QStringLiteral("devinfo.cmd"), 404},
                       {QStringLiteral("info.html"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("drop_mid")},
                                                                 {QStringLiteral("times"), 1}}},
                       {QStringLiteral("menu.html"), QStringLiteral("garbled")},
                       {QStringLiteral("main.html"), QStringLiteral("oversized")},
                       {QStringLiteral("userwaninfo.cmd"), QStringLiteral("drop")},
                       {QStringLiteral("static/pppsettings.html"), QStringLiteral("not_found_text")}};
    auto sim = StartSim(QStringLiteral("KMB-RG"),
                        {{QStringLiteral("faults"), faults}, {QStringLiteral("oversized_bytes"), 300000}});
    const QString h = sim->Address();
    const quint16 p = sim->Port();
    EXPECT_EQ(SimGet(h, p, "/devinfo.cmd", kUser).status, 404);
    // The reply starts normally with status 200 and then breaks off, so only the complete flag
    // reveals the loss.
    const SimReply cut = SimGet(h, p, "/info.html", kUser);
    EXPECT_EQ(cut.status, 200);
    EXPECT_FALSE(cut.complete);
    EXPECT_TRUE(SimGet(h, p, "/info.html", kUser).complete); // only once
    const SimReply garbled = SimGet(h, p, "/menu.html", kUser);
    // A garbled page must still have a real length: an empty body would also lack the text and
    // pass the first check.
    EXPECT_FALSE(garbled.body.contains("MER"));
    EXPECT_GT(garbled.body.size(), 100);
    const SimReply big = SimGet(h, p, "/main.html", kUser);
    EXPECT_GE(big.body.size(), 300000);
    // The page is padded, not replaced: the normal content has to be in there along with at least
    // 300000 bytes.
    EXPECT_TRUE(big.body.contains("ppp_enabled"));
    EXPECT_EQ(SimGet(h, p, "/userwaninfo.cmd", kUser).status, 0);
    const SimReply text404 = SimGet(h, p, "/static/pppsettings.html", kUser);
    // This fault puts the error in the text and leaves the status at 200, so a client that looks
    // only at the status would take it for a good page.
    EXPECT_EQ(text404.status, 200);
    EXPECT_TRUE(text404.body.contains("404 Not Found"));
    // A wrong account is refused before a fault applies.
    EXPECT_EQ(SimGet(h, p, "/devinfo.cmd", {QStringLiteral("user"), QStringLiteral("x")}).status, 401);
}

TEST(SimFaults, StallKeepsTheClientWaiting)
{
    // The * key applies the fault to pages not named one by one.
    auto sim = StartSim(QStringLiteral("KMB-2"),
                        {{QStringLiteral("faults"), QJsonObject{{QStringLiteral("*"), QStringLiteral("stall")}}}});
    const SimReply r = SimGet(sim->Address(), sim->Port(), "/devinfo.cmd", kUser, 300);
    EXPECT_EQ(r.status, 0);
    // The request is journalled although it never gets an answer. The reboot test above relies on
    // this to know when its stalled request has been read.
    EXPECT_EQ(sim->Journal().size(), 1);
}

TEST(SimRunner, BadOptionsThrow)
{
    SimOptions o;
    o.type = QStringLiteral("KMC-9");
    EXPECT_THROW(SimRunner::Start(o), std::runtime_error);
    // Each step first repairs the previous mistake, so that only one thing is wrong at a time: the
    // type, then a scenario key, then the address.
    o.type = QStringLiteral("KMB-2");
    o.scenario = {{QStringLiteral("no_such_key"), 1}};
    EXPECT_THROW(SimRunner::Start(o), std::runtime_error);
    // Has to stay alive until the end of the test, as it holds the address and port that the last
    // start must fail to get.
    auto first = StartSim(QStringLiteral("KMB-2"));
    o.scenario = {};
    o.address = first->Address();
    o.port = first->Port();
    EXPECT_THROW(SimRunner::Start(o), std::runtime_error);
}

TEST(SimRunner, ChildProcessWithJournalAndState)
{
    QTemporaryDir dir;
    SimOptions o;
    o.type = QStringLiteral("KMB-RG:rev.B");
    o.address = QStringLiteral("127.0.0.34");
    o.journalFile = dir.filePath(QStringLiteral("j.jsonl"));
    o.scenario = {{QStringLiteral("model"), QStringLiteral("KMB-RG-B 7702W")}};
    // KM_BIN_DIR is a string literal set at build time; the compiler joins it with the program
    // name.
    auto sim = SimRunner::StartProcess(o, QStringLiteral(KM_BIN_DIR "/kmsim"));
    EXPECT_EQ(sim->Address(), QStringLiteral("127.0.0.34"));
    const QString key = KeyOf(SimGet(sim->Address(), sim->Port(), "/wlcfg.html", kUser));
    SimGet(sim->Address(), sim->Port(), "/wlcfg.wl?wlEnbl=1&wlSsid=a%26b&sessionKey=" + key.toLatin1(), kUser);
    // Entry 0 is the page that gave the key, so the change is entry 1. It keeps %26 as sent, while
    // the state read from the child process has it decoded.
    EXPECT_EQ(sim->JournalTargets().value(1), QStringLiteral("/wlcfg.wl?wlEnbl=1&wlSsid=a%26b&sessionKey=") + key);
    EXPECT_EQ(sim->State().value(QStringLiteral("wifi")).toObject().value(QStringLiteral("ssid")).toString(),
              QStringLiteral("a&b"));
    sim->Stop();
    // After Stop nothing may answer at the old address and port.
    EXPECT_EQ(SimGet(QStringLiteral("127.0.0.34"), sim->Port(), "/info.html", kUser, 1000).status, 0);
}

TEST(SimRunner, OneProcessServesTheTerminalsOfAScenarioFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("two.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"terminals": [{"type": "KMA-RG", "address": "127.0.0.35"},
                                 {"type": "KMB-2", "address": "127.0.0.36", "firmware": "2.8.1200"}]})");
    // Closing writes out the buffered text, so the child process finds the whole scenario when it
    // opens the file.
    file.close();
    QProcess kmsim;
    // With port 0 the system picks free ports, so the test has to learn them from what the program
    // prints.
    kmsim.start(QStringLiteral(KM_BIN_DIR "/kmsim"),
                {QStringLiteral("--scenario"), file.fileName(), QStringLiteral("--port"), QStringLiteral("0")});
    QByteArray out;
    // Output can arrive in pieces, so it is collected until there are two full lines. The loop
    // also ends if nothing comes for 10 seconds or the program exits.
    while (out.count('\n') < 2 && kmsim.waitForReadyRead(10000))
        out += kmsim.readAllStandardOutput();
    const QRegularExpression re(QStringLiteral("listening on ([0-9.]+):([0-9]+) \\(([^,]+),"));
    auto it = re.globalMatch(QString::fromLatin1(out));
    int seen = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        // The types have different status pages, so the type from the output decides which one to
        // ask for.
        const QByteArray page = m.captured(3) == QLatin1String("KMA-RG") ? "/cgi-bin/webif/user/info.sh" : "/info.html";
        EXPECT_EQ(SimGet(m.captured(1), quint16(m.captured(2).toUInt()), page, kUser).status, 200)
            << m.captured(3).toStdString();
        ++seen;
    }
    // Without this count the test would pass if no line matched, because the loop body would never
    // run.
    EXPECT_EQ(seen, 2) << out.constData();
    // Asks the program to end instead of killing it, and it has to comply within 5 seconds.
    kmsim.terminate();
    EXPECT_TRUE(kmsim.waitForFinished(5000));
}

} // namespace

// Credentials in other headers and secrets in fields of any name never reach the journal file.
TEST(SimJournal, CredentialHeadersAndAccountPasswordsAreMaskedWhateverTheirName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("j.jsonl"));
    SimJournal journal;
    ASSERT_TRUE(journal.Open(file, false, nullptr));
    // Set before the first Append, so that these values are masked even in a field whose name says
    // nothing, like x below.
    journal.SetSecretValues({QStringLiteral("pear"), QStringLiteral("gravy")});
    SimHttpRequest r;
    r.method = "GET";
    // pwd and Admin_Pwd carry a value that isn't in the list above, so they must be caught by
    // their names; x must be caught by its value.
    r.target = "/x.cmd?pwd=s3cret&x=pear&ssid=net&Admin_Pwd=s3cret";
    r.version = "HTTP/1.1";
    r.headers = {{"Proxy-Authorization", "Basic cHDyoXu9n1RlgdN0"}, {"Cookie", "sid=0123456789"},
                 {"Accept", "text/html"}};
    journal.Append(r, QStringLiteral("user"), 200);
    // The copy keeps the version and replaces the rest. The form content type is set so that the
    // body can be masked field by field.
    SimHttpRequest post = r;
    post.method = "POST";
    post.target = "/y.cgi";
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    post.body = "x=gravy&name=box";
    journal.Append(post, QStringLiteral("user"), 200);
    // The journal is still open at this point, so each entry must have reached the file by the
    // time Append returns.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    for (const char* secret : {"s3cret", "pear", "gravy", "cHDyoXu9n1RlgdN0", "0123456789"})
        EXPECT_FALSE(text.contains(secret)) << secret << " in " << text.constData();
    // Harmless fields and headers must survive, otherwise a journal that masked everything would
    // pass as well.
    EXPECT_TRUE(text.contains("ssid=net")) << text.constData();
    EXPECT_TRUE(text.contains("name=box")) << text.constData();
    EXPECT_TRUE(text.contains("\"Accept\":\"text/html\"")) << text.constData();
    // In memory too, no credential header stays.
    const QByteArray memory = QJsonDocument(journal.Entries().first()).toJson();
    EXPECT_FALSE(memory.contains("cHDyoXu9n1RlgdN0"));
    EXPECT_FALSE(memory.contains("0123456789"));
}
