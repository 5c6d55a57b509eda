#include "TerminalPages.h"
#include "TerminalRig.h"

#include "core/session/StartPageLogic.h"
#include "core/identify/Identification.h"

#include <gtest/gtest.h>

namespace {

using Outcome = Identification::Outcome;
using namespace TerminalPages;

QStringList Targets(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* t : list)
        out << QString::fromLatin1(t);
    return out;
}

const QString SocketText = QStringLiteral("Ошибка подключения (EIdSocketError): Не удалось подключиться к устройству\n"
                                          "Проверьте правильность подключения и повторите попытку");
const QString HttpText = QStringLiteral("Ошибка подключения (EIdHTTPProtocolException): Не удалось загрзить страницу \n"
                                        "Проверьте правильность подключения и повторите попытку");

TEST(Identification, KmaRgReadsModelPhonesAndVersionAndAllowsEveryPage)
{
    TerminalRig rig(QStringLiteral("KMA-RG"));
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"),
                 KmaInfo(QStringLiteral("KMA-RG-7702W"), QStringLiteral("5.9.9")));
    Identification id(rig.context);
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
    EXPECT_EQ(rig.web.targets, Targets({"/cgi-bin/webif/user/info.sh"}));
    const TDevice& d = *rig.session.Device;
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMA-RG-7702W"));
    EXPECT_EQ(d.Name, QStringLiteral("KMA-RG-7702W"));
    EXPECT_TRUE(d.HasWifi);
    EXPECT_EQ(d.Ssid, QStringLiteral("VORNA_KMA-RG"));
    EXPECT_EQ(d.PhonePorts, 2);
    EXPECT_TRUE(d.HasPhone);
    EXPECT_TRUE(d.UseInternet);
    EXPECT_TRUE(d.UseP2p);
    EXPECT_EQ(rig.page.VersionText, QStringLiteral("5.9.9"));
    EXPECT_EQ(rig.page.verdict, Page5State::Verdict::UpdateNeeded);
    EXPECT_TRUE(rig.page.GBUpdateInfoVisible);
    EXPECT_EQ(id.ProbeClass(), QStringLiteral("CheckServiceAllow_Deprecated"));
    EXPECT_EQ(id.Chain(), (QList<int>{7, 8, 9, 10, 11}));
    EXPECT_EQ(rig.session.NavLinks[10].Next, (NavLink{true, 11}));
    EXPECT_EQ(rig.session.NavLinks[11].Back, (NavLink{true, 10}));
    EXPECT_TRUE(rig.host.next.Visible);
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty());
    EXPECT_TRUE(rig.ident.NameFound);
}

TEST(Identification, KmaRgQuirks)
{
    {
        // "Firmware version" names the terminal by its type, whatever the model line said.
        TerminalRig rig(QStringLiteral("KMA-RG"));
        QString page = KmaInfo(QStringLiteral("KMA-RG-7704"));
        page.replace(QStringLiteral("Версия прошивки"), QStringLiteral("Firmware version"));
        rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), page);
        Identification(rig.context).ConnectionToDevice();
        EXPECT_EQ(rig.page.DevText, QStringLiteral("KMA-RG"));
        EXPECT_FALSE(rig.session.Device->HasWifi);
        EXPECT_EQ(rig.session.Device->PhonePorts, 4);
        EXPECT_EQ(rig.page.verdict, Page5State::Verdict::NoUpdateNeeded);
    }
    {
        // Markers after the version line do not count; a name without "W" keeps the WiFi page out.
        TerminalRig rig(QStringLiteral("KMA-RG"));
        rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"),
                     KmaInfo(QStringLiteral("KMA-RG-7700"), QStringLiteral("6.1.1"), false) +
                         QStringLiteral("\r\n<td>PBX</td>"));
        Identification id(rig.context);
        id.ConnectionToDevice();
        EXPECT_FALSE(rig.session.Device->HasPhone);
        EXPECT_EQ(id.Chain(), (QList<int>{7, 8, 11}));
    }
}

TEST(Identification, NoVersionLineLeavesTheButtonsHiddenButStillProbes)
{
    TerminalRig rig(QStringLiteral("KMA-RG"));
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), QStringLiteral("<html>nothing</html>"));
    Identification id(rig.context);
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::NoVersion);
    EXPECT_EQ(rig.page.AttText, QStringLiteral("Идет запрос данных..."));
    EXPECT_EQ(rig.page.VersionText, QString());
    EXPECT_FALSE(rig.page.BtnUpdateEnabled);
    EXPECT_FALSE(rig.host.next.Visible);
    EXPECT_TRUE(rig.host.back.Visible); // no verdict, but a way back
    EXPECT_EQ(id.Chain(), (QList<int>{7, 8, 11}));
}

TEST(Identification, MarkerOnTheLastLineReadsAnEmptyNextLine)
{
    TerminalRig rig(QStringLiteral("KMA-RG"));
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), QStringLiteral("<td>Версия прошивки</td>"));
    Identification id(rig.context);
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::BadVersion);
    ASSERT_EQ(rig.dialogs.boxes.size(), 1);
    EXPECT_EQ(rig.dialogs.boxes[0],
              QStringLiteral("Ошибка определения версии ПО: Не удалось распознать версию ПО терминала: \"\""));
}

TEST(Identification, MalformedVersionIsAFailureOfItsOwnWithoutVerdictOrProbe)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.web.Page(QStringLiteral("/devinfo.cmd"), KmbDevinfo(QStringLiteral("KMB-RG-7704W"), QStringLiteral("2.x")));
    Identification id(rig.context);
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::BadVersion);
    EXPECT_EQ(rig.web.targets, Targets({"/devinfo.cmd"}));
    EXPECT_EQ(rig.dialogs.boxes,
              QStringList{QStringLiteral("Ошибка определения версии ПО: Не удалось распознать версию ПО терминала: "
                                         "\"2.x\"")});
    EXPECT_EQ(rig.page.VersionText, QString());
    EXPECT_EQ(rig.page.verdict, Page5State::Verdict::None);
    EXPECT_FALSE(rig.host.next.Visible);
    EXPECT_TRUE(rig.host.back.Visible);
    EXPECT_EQ(id.ProbeClass(), QString());
    EXPECT_EQ(rig.session.NavLinks, [] {
        NavTable t = DefaultNavTable();
        ApplyConfigModeLinks(t);
        return t;
    }());
}

TEST(Identification, FetchFailuresGiveTheProbeStyleDialogAndTouchNothing)
{
    {
        TerminalRig rig(QStringLiteral("KMB-RG"));
        rig.web.Unreachable(111);
        EXPECT_EQ(Identification(rig.context).ConnectionToDevice(), Outcome::FetchFailed);
        EXPECT_EQ(rig.dialogs.boxes, QStringList{SocketText});
        EXPECT_EQ(rig.web.targets, Targets({"/devinfo.cmd"}));
        EXPECT_FALSE(rig.session.Device);
        EXPECT_TRUE(rig.host.back.Visible);
        EXPECT_FALSE(rig.host.next.Visible);
        EXPECT_EQ(rig.page.AttText, QStringLiteral("Идет запрос данных..."));
    }
    {
        TerminalRig rig(QStringLiteral("KMA-RG"));
        rig.web.Refuse(QStringLiteral("/cgi-bin/webif/user/info.sh"), 401);
        EXPECT_EQ(Identification(rig.context).ConnectionToDevice(), Outcome::FetchFailed);
        EXPECT_EQ(rig.dialogs.boxes, QStringList{HttpText});
        EXPECT_EQ(rig.web.targets, Targets({"/cgi-bin/webif/user/info.sh"}));
        EXPECT_TRUE(rig.host.back.Visible);
    }
}

TEST(Identification, SoftNotFoundRetriesInfoHtmlOncePerProgramRun)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.web.Page(QStringLiteral("/devinfo.cmd"), SoftNotFound());
    rig.web.Page(QStringLiteral("/info.html"), InfoHtml(QStringLiteral("KMB-RG-7704W"), QStringLiteral("2.8.2858")));
    rig.web.Page(QStringLiteral("/main.html"), MainHtml(true, true, false, true));
    Identification id(rig.context);
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
    EXPECT_EQ(rig.web.targets, Targets({"/devinfo.cmd", "/info.html", "/main.html", "/main.html", "/main.html"}));
    EXPECT_EQ(rig.page.VersionText, QStringLiteral("2.8.2858"));
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMB-RG-7704W"));
    EXPECT_TRUE(rig.ident.InfoRetryUsed);

    EXPECT_TRUE(rig.host.next.Visible);

    // Entering the page again: the soft 404 is now parsed as an ordinary page, without a version line;
    // Back still leads out of the page.
    rig.web.targets.clear();
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::NoVersion);
    EXPECT_EQ(rig.web.targets, Targets({"/devinfo.cmd", "/main.html", "/main.html", "/main.html"}));
    EXPECT_FALSE(rig.host.next.Visible);
    EXPECT_TRUE(rig.host.back.Visible);
}

TEST(Identification, NameFoundKeepsTheFirstModelForLaterRuns)
{
    TerminalRig rig(QStringLiteral("KMA-RG"));
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), KmaInfo(QStringLiteral("KMA-RG-7702W")));
    Identification id(rig.context);
    id.ConnectionToDevice();
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), KmaInfo(QStringLiteral("KMA-RG-7704")));
    id.ConnectionToDevice();
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMA-RG-7702W"));
    // The model kept is the one whose settings the record holds.
    EXPECT_TRUE(rig.session.Device->HasWifi);
    EXPECT_EQ(rig.session.Device->PhonePorts, 2);
}

// Page 5 entered again for the same terminal (Back from page 7, then Next): the record and the chain of
// configuration pages come out as on the first entry.
TEST(Identification, ASecondRunForTheSameTerminalGivesTheSameRecordAndChain)
{
    struct Case
    {
        QString type, model, version;
    };
    const Case cases[] = {
        {QStringLiteral("KMA-RG"), QStringLiteral("KMA-RG-7702W"), QStringLiteral("6.1.1")},
        {QStringLiteral("KMA-RG:rev.B"), QStringLiteral("KMA-RG-7702-W"), QStringLiteral("3.14.2.22")},
        {QStringLiteral("KMB-RG"), QStringLiteral("KMB-RG-7704W"), QStringLiteral("2.2.1339")},
        {QStringLiteral("KMB-RG"), QStringLiteral("KMB-RG-7704W"), QStringLiteral("2.8.2858")},
        {QStringLiteral("KMB-2"), QStringLiteral("KMB-2-7702W"), QStringLiteral("2.2.1339")},
        {QStringLiteral("KMB-RG:rev.C"), QStringLiteral("KMB-RG-7702W"), QStringLiteral("3.0.1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.type + QLatin1Char(' ') + c.version).toStdString());
        TerminalRig rig(c.type);
        rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), KmaInfo(c.model, c.version));
        rig.web.Page(QStringLiteral("/devinfo.cmd"), KmbDevinfo(c.model, c.version));
        rig.web.Page(QStringLiteral("/info.html"), InfoHtml(c.model, c.version));
        rig.web.Page(QStringLiteral("/menu.html"), Menu22(true, true));
        rig.web.Page(QStringLiteral("/static/pppsettings.html"), QStringLiteral("<html>ppp</html>"));
        rig.web.Page(QStringLiteral("/static/sipsettings.html"), QStringLiteral("<html>sip</html>"));
        rig.web.Page(QStringLiteral("/main.html"), MainHtml(true, true, true, true, true, true));
        Identification id(rig.context);
        const auto record = [&rig] {
            const TDevice& d = *rig.session.Device;
            return QStringList{d.Name, QString::number(d.HasWifi), QString::number(d.WifiOn),
                               QString::number(d.PhonePorts), QString::number(d.HasPhone),
                               QString::number(d.UseInternet), QString::number(d.UseP2p), d.Ssid}
                .join(QLatin1Char('/'));
        };
        EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
        const QString first = record();
        const QList<int> firstChain = id.Chain();
        EXPECT_TRUE(firstChain.contains(10)) << first.toStdString(); // a WiFi model
        EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
        EXPECT_EQ(record(), first);
        EXPECT_EQ(id.Chain(), firstChain);
    }
}

// A technician's day: one terminal after another in the same run, each picked on the start page.
TEST(Identification, PickingAnotherTerminalOnTheStartPageIdentifiesItAfresh)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    StartPageLogic start(rig.session, nullptr);
    start.SelectType(QStringLiteral("KMB-RG"));
    rig.web.Page(QStringLiteral("/devinfo.cmd"), SoftNotFound());
    rig.web.Page(QStringLiteral("/info.html"), InfoHtml(QStringLiteral("KMB-RG-7704W"), QStringLiteral("2.8.2858")));
    rig.web.Page(QStringLiteral("/main.html"), MainHtml(true, true, false, true));
    Identification id(rig.context);
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMB-RG-7704W"));
    EXPECT_TRUE(rig.ident.InfoRetryUsed);

    // The next terminal: a KMA-RG. Its own model is shown, not the KMB's.
    start.SelectType(QStringLiteral("KMA-RG"));
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"),
                 KmaInfo(QStringLiteral("KMA-RG-7702W"), QStringLiteral("6.1.1")));
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMA-RG-7702W"));
    EXPECT_EQ(rig.session.Device->Name, QStringLiteral("KMA-RG-7702W"));
    EXPECT_EQ(rig.page.VersionText, QStringLiteral("6.1.1"));

    // Another KMB after it: the soft 404 fallback is there again for the new terminal.
    start.SelectType(QStringLiteral("KMB-RG"));
    rig.web.targets.clear();
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
    EXPECT_EQ(rig.web.targets.mid(0, 2), Targets({"/devinfo.cmd", "/info.html"}));
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMB-RG-7704W"));

    // A terminal that does not answer shows no model of the one before, and no verdict.
    start.SelectType(QStringLiteral("KMB-2"));
    rig.web.Unreachable();
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::FetchFailed);
    EXPECT_EQ(rig.page.DevText, QString());
    EXPECT_EQ(rig.page.VersionText, QString());
    EXPECT_EQ(rig.page.verdict, Page5State::Verdict::None);
    EXPECT_EQ(rig.session.Device->Name, QString());
}

// Typing another terminal address on the start page counts as another terminal too; entering the page
// again without visiting the start page does not.
TEST(Identification, AnotherTerminalAddressIdentifiesAfresh)
{
    TerminalRig rig(QStringLiteral("KMA-RG"));
    StartPageLogic start(rig.session, nullptr);
    start.SelectType(QStringLiteral("KMA-RG"));
    start.EnableEditing();
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), KmaInfo(QStringLiteral("KMA-RG-7702W")));
    Identification id(rig.context);
    id.ConnectionToDevice();
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"), KmaInfo(QStringLiteral("KMA-RG-7704")));
    id.ConnectionToDevice();
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMA-RG-7702W"));
    start.SetDevAddr(QStringLiteral("192.168.0.10"));
    id.ConnectionToDevice();
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMA-RG-7704"));
}

TEST(Identification, AdminAccountReadsInfoHtmlWithValuesOnTheNextLine)
{
    TerminalRig rig(QStringLiteral("KMB-RG"), false, true, false);
    rig.web.Page(QStringLiteral("/info.html"), InfoHtml(QStringLiteral("KMB-RG-7702"), QStringLiteral("2.2.1339")));
    rig.web.Page(QStringLiteral("/menu.html"), Menu22(false, true));
    rig.web.Page(QStringLiteral("/voicesip_basic.html"), QStringLiteral("<html>voice</html>"));
    rig.web.Page(QStringLiteral("/main.html"), MainHtml(false, true, true, true, true, true));
    Identification id(rig.context);
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
    // Admin pages, and no PPPoE probes without the user account.
    EXPECT_EQ(rig.web.targets, Targets({"/info.html", "/menu.html", "/voicesip_basic.html", "/main.html"}));
    EXPECT_EQ(rig.session.KmbFwBuild, 1339);
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMB-RG")); // menu.html names it by the type
    EXPECT_TRUE(rig.session.Device->HasPhone);
    EXPECT_EQ(id.ProbeClass(), QStringLiteral("CheckServiceAllow_Deprecated"));
}

// The probe each type and firmware generation gets, with the pages it asks for, in order.
struct TypeCase
{
    const char* name;
    QString type;
    QString version;
    QString probe;
    QStringList targets;
    QList<int> chain;
};

class PerType : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(PerType, ProbesThePagesOfItsGeneration)
{
    const TypeCase& c = GetParam();
    TerminalRig rig(c.type);
    const QString model =
        c.type == QStringLiteral("KMB-2") ? QStringLiteral("KMB-2-7700") : QStringLiteral("KMB-RG-7704W");
    rig.web.Page(QStringLiteral("/devinfo.cmd"), KmbDevinfo(model, c.version, true, QStringLiteral("Disabled")));
    rig.web.Page(QStringLiteral("/info.html"), InfoHtml(QStringLiteral("KMA-RG-7702-W"), c.version));
    rig.web.Page(QStringLiteral("/menu.html"), Menu22(true, true));
    rig.web.Page(QStringLiteral("/static/pppsettings.html"), QStringLiteral("<html>ppp</html>"));
    rig.web.Page(QStringLiteral("/static/sipsettings.html"), QStringLiteral("<html>sip</html>"));
    rig.web.Page(QStringLiteral("/main.html"), MainHtml(true, true, false, true, true, true));
    Identification id(rig.context);
    EXPECT_EQ(id.ConnectionToDevice(), Outcome::VersionFound);
    EXPECT_EQ(id.ProbeClass(), c.probe);
    EXPECT_EQ(rig.web.targets, c.targets);
    EXPECT_EQ(id.Chain(), c.chain);
    EXPECT_FALSE(rig.session.Device->UsePortRoles);
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty()) << rig.dialogs.boxes.join(QLatin1Char('|')).toStdString();
}

const TypeCase TypeCases[] = {
    {"kmb_rg_2_2",
     QStringLiteral("KMB-RG"),
     QStringLiteral("2.2.1339"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     Targets({"/devinfo.cmd", "/menu.html", "/static/sipsettings.html", "/main.html", "/static/pppsettings.html",
              "/main.html", "/devinfo.cmd"}),
     {7, 8, 9, 10, 12}},
    {"kmb_rg_2_8",
     QStringLiteral("KMB-RG"),
     QStringLiteral("2.8.2858"),
     QStringLiteral("CheckServiceAllow_KmbRg_2_8"),
     Targets({"/devinfo.cmd", "/main.html", "/main.html", "/main.html"}),
     {7, 8, 10, 11}},
    {"kmb_rg_2_9",
     QStringLiteral("KMB-RG"),
     QStringLiteral("2.9.3001"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     Targets({"/devinfo.cmd", "/menu.html", "/static/sipsettings.html", "/main.html", "/static/pppsettings.html",
              "/main.html", "/devinfo.cmd"}),
     {7, 8, 9, 10, 12}},
    {"kmb_rg_3_0",
     QStringLiteral("KMB-RG"),
     QStringLiteral("3.0.100"),
     QStringLiteral("CheckServiceAllow_KmbRg_2_8"),
     Targets({"/devinfo.cmd", "/main.html", "/main.html", "/main.html"}),
     {7, 8, 10, 11}},
    {"kmb2_2_2",
     QStringLiteral("KMB-2"),
     QStringLiteral("2.2.1339"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     Targets({"/devinfo.cmd", "/static/pppsettings.html", "/main.html", "/devinfo.cmd"}),
     {7, 8, 9, 12}},
    {"kmb2_2_8",
     QStringLiteral("KMB-2"),
     QStringLiteral("2.8.2858"),
     QStringLiteral("CheckServiceAllow_Kmb2_2_8"),
     Targets({"/devinfo.cmd", "/main.html", "/main.html"}),
     {7, 8, 11}},
    {"kmb_rg_rev_b",
     QStringLiteral("KMB-RG:rev.B"),
     QStringLiteral("2.2.1339"),
     QStringLiteral("CheckServiceAllow_KmbRg_RevB"),
     Targets({"/devinfo.cmd", "/main.html", "/main.html", "/main.html"}),
     {7, 8, 10, 11}},
    {"kmb_rg_rev_c",
     QStringLiteral("KMB-RG:rev.C"),
     QStringLiteral("2.2.1339"),
     QStringLiteral("CheckServiceAllow_KmbRg_RevC"),
     Targets({"/devinfo.cmd", "/main.html", "/main.html", "/main.html"}),
     {7, 8, 10, 11}},
    {"kma_rg_rev_b",
     QStringLiteral("KMA-RG:rev.B"),
     QStringLiteral("3.14.2.22"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     Targets({"/info.html", "/menu.html"}),
     {7, 8, 9, 10, 11}},
};

INSTANTIATE_TEST_SUITE_P(Generations, PerType, ::testing::ValuesIn(TypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
