#include "UploadRig.h"
#include "IdentifyRig.h"

#include "platform/CurlWebClient.h"
#include "SimFormFields.h"
#include "SimRunner.h"
#include "core/report/CompletionReport.h"
#include "core/web/TerminalUrl.h"
#include "core/configure/writers/PlannedWrites.h"
#include "core/configure/writers/UploadRun.h"

#include <QJsonArray>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace WriterRequests;

namespace {

// A simulated terminal, and a writer pointed at it through the real web client.
struct SimUploadRig
{
    SimUploadRig(const QString& type, const QString& firmware, int kmbMajor, int kmbMinor, bool admin = false,
                 const QJsonObject& scenario = {})
        : sim(SimRunner::Start(Options(type, firmware, scenario)))
        , session(IdentifyRig::SettingsFor(sim->Port()))
    {
        session.UseAdminAccount = admin;
        session.UseUserAccount = !admin;
        session.ApplyWebAccount(type);
        FillFullChoices(session, type, kmbMajor, kmbMinor);
        session.DevAddr = sim->Address();
        web.totalTimeoutMs = 10000;
        dialogs.answer = false;
    }

    static SimOptions Options(const QString& type, const QString& firmware, const QJsonObject& scenario)
    {
        SimOptions o = IdentifyRig::Options(type, firmware, scenario);
        o.timeScale = 0.001;
        return o;
    }

    QString Run() { return UploadRun::Run(context); }
    QStringList Requests() const
    {
        QStringList out;
        for (const QJsonObject& e : sim->Journal())
            out << e.value(QStringLiteral("method")).toString() + u' ' +
                       SameKey(e.value(QStringLiteral("target")).toString());
        return out;
    }
    // The fields of every form post, as the terminal parsed them.
    QList<FormFields> PostedFields() const
    {
        QList<FormFields> out;
        for (const QJsonObject& e : sim->Journal()) {
            if (e.value(QStringLiteral("method")).toString() != QLatin1String("POST"))
                continue;
            const QJsonObject headers = e.value(QStringLiteral("headers")).toObject();
            QByteArray contentType;
            for (auto it = headers.begin(); it != headers.end(); ++it)
                if (it.key().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
                    contentType = it.value().toString().toLatin1();
            out << SimFormFields::FromMultipart(e.value(QStringLiteral("body")).toString().toLatin1(), contentType)
                       .All();
        }
        return out;
    }
    TDevice& device() { return *session.Device; }
    QJsonObject State() const { return sim->State(); }
    // The page the completion report shows.
    QString StatusPage()
    {
        const auto choice = CompletionReport::ChooseReport(session.DevType, session.KmbFwMajor, session.KmbFwMinor);
        // A KMA-RG terminal is still rebooting (a few milliseconds at the simulator's time scale).
        for (int attempt = 0;; ++attempt) {
            try {
                return web.FetchPage(DevUrl(session, choice->path));
            } catch (const SocketError&) {
                if (attempt == 200)
                    throw;
                QThread::msleep(10);
            }
        }
    }

    std::unique_ptr<SimRunner> sim;
    Session session;
    CurlWebClient web{session};
    RecordingDialogs dialogs;
    SessionWizardHost host{session};
    RowRecorder rows;
    ManualClock clock;
    UploadContext context{session, web, dialogs, host, rows, clock};
};

struct WriterCase
{
    const char* name;
    const char* type;
    const char* firmware;
    int kmbMajor, kmbMinor;
    bool admin;
    const char* writer;
    QStringList requests;
    bool portRoles;
};

class SimWriter : public testing::TestWithParam<WriterCase>
{
};

void ExpectChoicesReadBack(SimUploadRig& rig, const WriterCase& c)
{
    const TDevice& d = rig.device();
    const QJsonObject s = rig.State();
    const QJsonObject pppoe = s.value(QStringLiteral("pppoe")).toObject();
    EXPECT_EQ(pppoe.value(QStringLiteral("username")).toString(), d.PppoeLogin);
    EXPECT_EQ(pppoe.value(QStringLiteral("password")).toString(), d.PppoePass);
    EXPECT_TRUE(pppoe.value(QStringLiteral("enabled")).toBool());

    const QJsonArray rules = s.value(QStringLiteral("forwarding")).toArray();
    ASSERT_EQ(rules.size(), 3);
    const QString names[] = {QStringLiteral("uTorrent"), QStringLiteral("DC++ TCP"), QStringLiteral("DC++ UDP")};
    const QString mins[] = {d.TorrentPortMin, d.DcTcpPortMin, d.DcUdpPortMin};
    const QString maxs[] = {d.TorrentPortMax, d.DcTcpPortMax, d.DcUdpPortMax};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject r = rules.at(i).toObject();
        EXPECT_EQ(r.value(QStringLiteral("name")).toString(), names[i]);
        EXPECT_EQ(r.value(QStringLiteral("external_start")).toString(), mins[i]);
        EXPECT_EQ(r.value(QStringLiteral("external_end")).toString(), maxs[i]);
        EXPECT_EQ(r.value(QStringLiteral("address")).toString(), rig.session.my_ip_addr);
    }
    const bool kmb2 = QLatin1String(c.type) == QLatin1String("KMB-2");
    if (kmb2)
        return;

    const QJsonObject sip = s.value(QStringLiteral("sip")).toObject();
    EXPECT_EQ(sip.value(QStringLiteral("domain")).toString(), d.SipDomain);
    const QJsonArray lines = sip.value(QStringLiteral("lines")).toArray();
    for (int n = 0; n < 2; ++n) {
        const QJsonObject line = lines.at(n).toObject();
        EXPECT_TRUE(line.value(QStringLiteral("enabled")).toBool()) << n;
        EXPECT_EQ(line.value(QStringLiteral("number")).toString(), d.PhoneNumber[n]);
        EXPECT_EQ(line.value(QStringLiteral("password")).toString(), d.PhonePass[n]);
    }
    const QJsonObject wifi = s.value(QStringLiteral("wifi")).toObject();
    EXPECT_TRUE(wifi.value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(wifi.value(QStringLiteral("ssid")).toString(), d.Ssid);
    EXPECT_EQ(wifi.value(QStringLiteral("security")).toString(), QStringLiteral("wpa2"));
    EXPECT_EQ(wifi.value(QStringLiteral("key")).toString(), d.WifiKey);
    if (c.portRoles) {
        EXPECT_EQ(
            s.value(QStringLiteral("port_roles")).toArray(),
            QJsonArray({QStringLiteral("PC"), QStringLiteral("STB"), QStringLiteral("VoIP"), QStringLiteral("PC")}));
    }

    // What the report page shows.
    const QString status = rig.StatusPage();
    for (const QString& shown : {d.PppoeLogin, d.PhoneNumber[0], d.PhoneNumber[1]})
        EXPECT_TRUE(status.contains(shown)) << shown.toStdString();
}

TEST_P(SimWriter, TerminalReceivesExactlyTheRequestsAndHoldsTheChoices)
{
    const WriterCase& c = GetParam();
    SimUploadRig rig(QString::fromLatin1(c.type), QString::fromLatin1(c.firmware), c.kmbMajor, c.kmbMinor, c.admin);
    EXPECT_EQ(rig.Run(), QLatin1String(c.writer));
    EXPECT_EQ(rig.Requests(), c.requests);
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty()) << rig.dialogs.boxes.join(u'\n').toStdString();
    EXPECT_TRUE(rig.session.ConfigSaved);
    if (QLatin1String(c.type) == QLatin1String("KMA-RG")) {
        QList<QStringList> names;
        for (const FormFields& post : rig.PostedFields()) {
            names.append(QStringList());
            for (const auto& f : post)
                names.last() << f.first;
        }
        EXPECT_EQ(names, KmaRgPostFields());
        // Cyrillic values arrive as question marks, one per character.
        EXPECT_EQ(rig.PostedFields().first().last().second, QStringLiteral("????????? ?????????"));
        EXPECT_EQ(rig.State().value(QStringLiteral("saves")).toInt(), 1);
    }
    ExpectChoicesReadBack(rig, c);
}

INSTANTIATE_TEST_SUITE_P(
    AllWriters, SimWriter,
    testing::Values(
        WriterCase{"KmaRg", "KMA-RG", "4.0.2000", 0, 0, false, "SaveConfigHandler_KmaRg", KmaRg(), true},
        WriterCase{"KmbRg", "KMB-RG", "2.2.1339", 2, 2, false, "SaveConfigHandler_KmbRg", KmbRgUser(), false},
        WriterCase{"KmbRgAdmin", "KMB-RG", "2.2.1339", 2, 2, true, "SaveConfigHandler_KmbRg", KmbRgAdmin(), false},
        WriterCase{"KmaRgRevB", "KMA-RG:rev.B", "", 0, 0, false, "SaveConfigHandler_KmaRg_RevB", RevBStyle(), true},
        WriterCase{"KmbRg28", "KMB-RG", "2.8.4102", 2, 8, false, "SaveConfigHandler_KmbRg_2_8", RevBStyle(), true},
        WriterCase{"KmbRgRevB", "KMB-RG:rev.B", "", 2, 8, false, "SaveConfigHandler_KmbRg_RevB", RevBStyle(), true},
        WriterCase{"KmbRgRevC", "KMB-RG:rev.C", "", 3, 0, false, "SaveConfigHandler_KmbRg_RevC", RevBStyle(), true},
        WriterCase{"Kmb2", "KMB-2", "", 2, 2, false, "SaveConfigHandler_Kmb2", Kmb2(), false},
        WriterCase{"Kmb2_28", "KMB-2", "2.8.4102", 2, 8, false, "SaveConfigHandler_Kmb2_2_8", Kmb2_28(), false}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// A web client that lets another page hand out a fresh key right before a chosen write, as a second
// browser window on the terminal would: the key the writer fetched is stale when its request arrives.
class StaleKeyClient : public WebClient
{
public:
    StaleKeyClient(WebClient& inner, QString before, QString keyPage)
        : inner_(inner)
        , before_(std::move(before))
        , keyPage_(std::move(keyPage))
    {
    }
    QString FetchPage(const QString& url) override
    {
        std::optional<MultipartScope> multipart;
        if (MultipartMode())
            multipart.emplace(inner_);
        if (url.contains(before_))
            inner_.FetchPage(keyPage_);
        return inner_.FetchPage(url);
    }
    QString PostMultipartForm(const QString& url, const FormFields& fields) override
    {
        std::optional<MultipartScope> multipart;
        if (MultipartMode())
            multipart.emplace(inner_);
        return inner_.PostMultipartForm(url, fields);
    }
    void Disconnect() override { inner_.Disconnect(); }

private:
    WebClient& inner_;
    QString before_;
    QString keyPage_;
};

TEST(SimWriterFailures, StaleSessionKeyIsRefusedAndEndsTheSequence)
{
    SimUploadRig rig(QStringLiteral("KMB-RG:rev.C"), QString(), 3, 0);
    StaleKeyClient stale(rig.web, QStringLiteral("/pmap.cgi?"), DevUrl(rig.session, QStringLiteral("wlcfg.html")));
    UploadContext context{rig.session, stale, rig.dialogs, rig.host, rig.rows, rig.clock};
    EXPECT_THROW(UploadRun::Run(context), HttpProtocolError);
    const QStringList requests = rig.Requests();
    EXPECT_TRUE(requests.last().startsWith(QLatin1String("GET /pmap.cgi?"))) << requests.last().toStdString();
    EXPECT_EQ(rig.State().value(QStringLiteral("port_roles")).toArray().at(1).toString(), QStringLiteral("PC"));
    EXPECT_EQ(rig.rows.State(StatusRow::Ports), QStringLiteral("Загрузка ..."));
    EXPECT_EQ(rig.rows.reports, 0);
}

TEST(SimWriterFailures, PppoeSuffixMissingOrZero)
{
    for (const char* suffix : {"0", "123456789012345678"}) {
        SimUploadRig rig(QStringLiteral("KMA-RG:rev.B"), QString(), 0, 0, false,
                         QJsonObject{{QStringLiteral("pppoe_suffix"), QString::fromLatin1(suffix)}});
        rig.Run();
        EXPECT_TRUE(rig.dialogs.boxes.contains(
            QStringLiteral("Ошибка чтения параметров: Не найдены имена параметров для настройки PPPoE")))
            << suffix;
        EXPECT_TRUE(rig.Requests().filter(QStringLiteral("savapply")).isEmpty());
        EXPECT_EQ(rig.State().value(QStringLiteral("pppoe")).toObject().value(QStringLiteral("username")).toString(),
                  QString());
        // The later areas still go out.
        EXPECT_EQ(rig.State().value(QStringLiteral("forwarding")).toArray().size(), 3);
        EXPECT_EQ(rig.rows.reports, 1);
    }
}

TEST(SimWriterFailures, SocketErrorInTheMiddleFailsOnlyItsStep)
{
    SimUploadRig kma(
        QStringLiteral("KMA-RG"), QStringLiteral("4.0.2000"), 0, 0, false,
        QJsonObject{{QStringLiteral("faults"),
                     QJsonObject{{QStringLiteral("cgi-bin/webif/user/services-inet.sh"), QStringLiteral("drop")}}}});
    kma.Run();
    EXPECT_EQ(kma.rows.State(StatusRow::Internet), QStringLiteral("failed"));
    EXPECT_EQ(kma.dialogs.boxes,
              QStringList{QStringLiteral("AutoUpdateKmaKmb: Не удалось загрузить информацию о логине/пароле")});
    EXPECT_EQ(kma.Requests().size(), KmaRg().size());
    EXPECT_TRUE(kma.session.ConfigSaved);

    SimUploadRig kmb(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"), 2, 2, false,
                     QJsonObject{{QStringLiteral("faults"),
                                  QJsonObject{{QStringLiteral("sipsettings/set/"), QStringLiteral("drop")}}}});
    kmb.Run();
    EXPECT_EQ(kmb.rows.State(StatusRow::Phones), QStringLiteral("failed"));
    EXPECT_EQ(kmb.rows.State(StatusRow::WiFi), QStringLiteral("ok"));
    EXPECT_EQ(kmb.Requests(), KmbRgUser());
    EXPECT_EQ(kmb.rows.reports, 1);
}

TEST(SimWriterFailures, ProtocolErrorInTheMiddleEndsTheSequence)
{
    SimUploadRig rig(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"), 2, 2, false,
                     QJsonObject{{QStringLiteral("faults"), QJsonObject{{QStringLiteral("sipsettings/set/"), 404}}}});
    EXPECT_THROW(rig.Run(), HttpProtocolError);
    const QStringList expected = KmbRgUser().mid(0, 8);
    EXPECT_EQ(rig.Requests(), expected);
    EXPECT_EQ(rig.rows.State(StatusRow::Phones), QStringLiteral("Загрузка ..."));
    EXPECT_FALSE(rig.session.ConfigSaved);
    EXPECT_FALSE(rig.web.MultipartMode());
}

TEST(SimWriterEdges, LinesUnusedWifiOffAndEmptyFirstPorts)
{
    for (const char* type : {"KMA-RG", "KMB-RG:rev.B"}) {
        SimUploadRig rig(QString::fromLatin1(type), QString(), 2, 8);
        TDevice& d = rig.device();
        d.PhoneRole = {1, 0};
        d.PhoneNumber[1] = QStringLiteral("101");
        d.PhonePass[1].clear();
        d.WifiOn = false;
        d.WifiKey.clear();
        d.TorrentPortMin.clear();
        d.TorrentPortMax.clear();
        rig.Run();
        const QJsonObject s = rig.State();
        const QJsonArray lines = s.value(QStringLiteral("sip")).toObject().value(QStringLiteral("lines")).toArray();
        EXPECT_TRUE(lines.at(0).toObject().value(QStringLiteral("enabled")).toBool()) << type;
        EXPECT_FALSE(lines.at(1).toObject().value(QStringLiteral("enabled")).toBool()) << type;
        EXPECT_FALSE(s.value(QStringLiteral("wifi")).toObject().value(QStringLiteral("enabled")).toBool()) << type;
        const QJsonArray rules = s.value(QStringLiteral("forwarding")).toArray();
        ASSERT_EQ(rules.size(), 2) << type;
        EXPECT_EQ(rules.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("DC++ TCP"));
    }
}

TEST(SimWriterEdges, WithoutWifiNoWifiRequestReachesTheTerminal)
{
    SimUploadRig rig(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"), 2, 2);
    rig.device().HasWifi = false;
    rig.Run();
    EXPECT_TRUE(rig.Requests().filter(QStringLiteral("/wl")).isEmpty());
    EXPECT_EQ(rig.rows.State(StatusRow::WiFi), QStringLiteral("ok"));
}

TEST(SimDryRun, SendsOnlyReadsAndPlansTheWritesTheRealRunSends)
{
    const struct
    {
        const char* type;
        const char* firmware;
        int major, minor;
    } cases[] = {{"KMA-RG", "4.0.2000", 0, 0},
                 {"KMB-RG", "2.2.1339", 2, 2},
                 {"KMB-RG:rev.C", "", 3, 0},
                 {"KMB-2", "2.8.4102", 2, 8}};
    for (const auto& c : cases) {
        SimUploadRig dry(QString::fromLatin1(c.type), QString::fromLatin1(c.firmware), c.major, c.minor);
        PlannedWrites planned;
        dry.context.dryRun = &planned;
        dry.Run();
        const QStringList reads = dry.Requests();
        for (const QString& r : reads)
            EXPECT_TRUE(r.startsWith(QLatin1String("GET ")) && !r.contains(QLatin1String("sessionKey=")))
                << r.toStdString();
        const QJsonObject before = dry.State();

        SimUploadRig real(QString::fromLatin1(c.type), QString::fromLatin1(c.firmware), c.major, c.minor);
        real.Run();
        QStringList writes = real.Requests();
        for (const QString& r : reads)
            writes.removeOne(r);
        QStringList plannedTargets;
        for (const auto& w : planned.Writes())
            plannedTargets << w.method + u' ' + SameKey(UploadWeb::Target(w.url));
        EXPECT_EQ(plannedTargets, writes) << c.type;
        // The dry run changed nothing.
        const QJsonObject pppoe = before.value(QStringLiteral("pppoe")).toObject();
        EXPECT_NE(pppoe.value(QStringLiteral("username")).toString(), QStringLiteral("abc")) << c.type;
        EXPECT_EQ(before.value(QStringLiteral("forwarding")).toArray().size(), 0) << c.type;
    }
}

} // namespace
