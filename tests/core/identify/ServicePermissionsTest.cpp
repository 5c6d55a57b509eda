#include "TerminalPages.h"
#include "TerminalRig.h"

#include "core/diag/Diag.h"
#include "core/identify/CheckServiceAllow_Deprecated.h"
#include "core/identify/CheckServiceAllow_KmbRg_2_8.h"
#include "core/identify/ServicePermissions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace TerminalPages;

struct ChainCase
{
    bool internet, phone, wifi, p2p;
    QList<int> chain;
};

TEST(ChaeckUsageAllPages, ChainsThePagesTheTerminalAllows)
{
    const ChainCase cases[] = {
        {1, 1, 1, 1, {7, 8, 9, 10, 11}}, {1, 1, 1, 0, {7, 8, 9, 10, 12}}, {1, 0, 1, 1, {7, 8, 10, 11}},
        {1, 0, 1, 0, {7, 8, 10, 12}},    {1, 1, 0, 1, {7, 8, 9, 11}},     {1, 1, 0, 0, {7, 8, 9, 12}},
        {0, 1, 1, 1, {7, 9, 10, 11}},    {0, 1, 1, 0, {7, 9, 10, 12}},    {0, 0, 1, 1, {7, 10, 11}},
        {0, 0, 1, 0, {7, 10, 12}},       {1, 0, 0, 1, {7, 8, 11}},        {1, 0, 0, 0, {7, 8, 12}},
        {0, 1, 0, 1, {7, 9, 11}},        {0, 1, 0, 0, {7, 9, 12}},        {0, 0, 0, 1, {7, 11}},
        {0, 0, 0, 0, {7, 12}},
    };
    for (const auto& c : cases) {
        TerminalRig rig(QStringLiteral("KMB-RG"));
        TDevice& d = rig.session.EnsureDevice();
        d.UseInternet = c.internet;
        d.HasPhone = c.phone;
        d.HasWifi = c.wifi;
        d.UseP2p = c.p2p;
        const NavTable before = rig.session.NavLinks;
        EXPECT_EQ(ChaeckUsageAllPages(rig.session, rig.host), c.chain);
        // Walking Next from page 7 and Back from the end follows the chain; other links stay.
        QList<int> walked{7};
        while (walked.last() != c.chain.last())
            walked << rig.session.NavLinks[walked.last()].Next.Target;
        EXPECT_EQ(walked, c.chain);
        for (qsizetype i = 1; i < c.chain.size(); ++i)
            EXPECT_EQ(rig.session.NavLinks[c.chain[i]].Back, (NavLink{true, c.chain[i - 1]}));
        for (int page = 0; page < PageCount; ++page) {
            if (!c.chain.contains(page)) {
                EXPECT_EQ(rig.session.NavLinks[page], before[page]) << page;
            }
        }
        // Page 12 always leads on to 13.
        EXPECT_EQ(rig.session.NavLinks[12].Next, (NavLink{true, 13}));
    }
}

// One identification run after another on the same terminal record: the links the last one leaves
// are its own chain, whatever an earlier run had set.
TEST(ChaeckUsageAllPages, ALaterRunEndingAtP2pLeadsBackFromTheSummaryToIt)
{
    struct Run
    {
        bool internet, phone, wifi, p2p;
    };
    const std::pair<Run, Run> cases[] = {
        {{1, 1, 1, 0}, {1, 1, 1, 1}},
        {{1, 0, 1, 0}, {0, 0, 0, 1}},
        {{0, 0, 0, 0}, {1, 0, 0, 1}},
        {{1, 1, 0, 1}, {1, 0, 1, 0}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const auto& [first, second] = cases[i];
        TerminalRig rig(QStringLiteral("KMB-RG"));
        TDevice& d = rig.session.EnsureDevice();
        QList<int> chain;
        for (const Run& run : {first, second}) {
            d.UseInternet = run.internet;
            d.HasPhone = run.phone;
            d.HasWifi = run.wifi;
            d.UseP2p = run.p2p;
            chain = ChaeckUsageAllPages(rig.session, rig.host);
        }
        // Walk Back from the summary and Next from page 7: both follow the chain of the last run.
        QList<int> back{12};
        while (back.last() != 7 && back.size() < PageCount)
            back << rig.session.NavLinks[back.last()].Back.Target;
        QList<int> expected = chain;
        if (expected.last() == 11)
            expected << 12;
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, expected);
        QList<int> next{7};
        while (next.last() != 12 && next.size() < PageCount)
            next << rig.session.NavLinks[next.last()].Next.Target;
        EXPECT_EQ(next, expected);
    }
}

TEST(ChooseServiceProbe, ByTypeAndFirmwareGeneration)
{
    const struct
    {
        QString type;
        int major, minor;
        QString probe;
    } cases[] = {
        {QStringLiteral("KMB-RG"), 2, 8, QStringLiteral("CheckServiceAllow_KmbRg_2_8")},
        {QStringLiteral("KMB-RG"), 3, 0, QStringLiteral("CheckServiceAllow_KmbRg_2_8")},
        {QStringLiteral("KMB-RG"), 2, 9, QStringLiteral("CheckServiceAllow_Deprecated")},
        {QStringLiteral("KMB-RG"), 2, 2, QStringLiteral("CheckServiceAllow_Deprecated")},
        {QStringLiteral("KMB-2"), 2, 8, QStringLiteral("CheckServiceAllow_Kmb2_2_8")},
        {QStringLiteral("KMB-2"), 2, 9, QStringLiteral("CheckServiceAllow_Deprecated")},
        {QStringLiteral("KMB-RG:rev.B"), 0, 0, QStringLiteral("CheckServiceAllow_KmbRg_RevB")},
        {QStringLiteral("KMB-RG:rev.C"), 2, 2, QStringLiteral("CheckServiceAllow_KmbRg_RevC")},
        {QStringLiteral("KMA-RG"), 3, 0, QStringLiteral("CheckServiceAllow_Deprecated")},
        {QStringLiteral("KMA-RG:rev.B"), 2, 8, QStringLiteral("CheckServiceAllow_Deprecated")},
    };
    for (const auto& c : cases) {
        TerminalRig rig(c.type);
        rig.session.KmbFwMajor = c.major;
        rig.session.KmbFwMinor = c.minor;
        EXPECT_EQ(ChooseServiceProbe(rig.context)->ClassName(), c.probe) << c.type.toStdString();
    }
}

TEST(CheckServiceAllow_KmbRg_2_8, FlagsOfMainHtmlEachAskedWithItsOwnFetch)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    TDevice& d = rig.session.EnsureDevice();
    d.UsePortRoles = true;
    rig.web.Page(QStringLiteral("/main.html"), MainHtml(false, true, false, false));
    CheckServiceAllow_KmbRg_2_8 probe(rig.context);
    probe.Check();
    EXPECT_TRUE(d.UseInternet);
    EXPECT_FALSE(d.HasPhone);
    EXPECT_TRUE(d.HasWifi); // even for a model without WiFi
    EXPECT_FALSE(d.UseP2p);
    EXPECT_FALSE(d.UsePortRoles);
    EXPECT_EQ(rig.web.targets.size(), 3);
}

TEST(CheckServiceAllow_KmbRg_2_8, FailedMainHtmlAnswersNoWithOneDialogPerSlot)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.web.Refuse(QStringLiteral("/main.html"), 403);
    CheckServiceAllow_KmbRg_2_8 probe(rig.context);
    EXPECT_FALSE(probe.getMainHtml().has_value());
    EXPECT_FALSE(probe.IsVoiceAllowed());
    EXPECT_EQ(rig.dialogs.boxes.size(), 2);
    EXPECT_TRUE(rig.dialogs.boxes[0].startsWith(QStringLiteral("Ошибка подключения (EIdHTTPProtocolException)")));
    EXPECT_TRUE(rig.host.back.Visible);
}

TEST(CheckServiceAllow_Deprecated, KmbRgMenuAnswersDecideNameAndTelephony)
{
    const struct
    {
        const char* name;
        bool menuSip;
        bool sipEnabled;
        bool nameFound;
        bool hasPhone;
        QStringList targets;
    } cases[] = {
        {"model_only", false, true, true, false, {QStringLiteral("/menu.html")}},
        {"model_and_sip_allowed",
         true,
         true,
         true,
         true,
         {QStringLiteral("/menu.html"), QStringLiteral("/static/sipsettings.html"), QStringLiteral("/main.html")}},
        {"model_and_sip_refused",
         true,
         false,
         false,
         false,
         {QStringLiteral("/menu.html"), QStringLiteral("/static/sipsettings.html"), QStringLiteral("/main.html")}},
    };
    for (const auto& c : cases) {
        TerminalRig rig(QStringLiteral("KMB-RG"), false, false, false); // no user account: no PPPoE probes
        rig.web.Page(QStringLiteral("/menu.html"), Menu22(true, c.menuSip));
        rig.web.Page(QStringLiteral("/static/sipsettings.html"), QStringLiteral("<html></html>"));
        rig.web.Page(QStringLiteral("/main.html"), MainHtml(true, true, true, true, true, c.sipEnabled));
        CheckServiceAllow_Deprecated probe(rig.context);
        probe.Check();
        EXPECT_EQ(rig.ident.NameFound, c.nameFound) << c.name;
        EXPECT_EQ(rig.session.Device->HasPhone, c.hasPhone) << c.name;
        EXPECT_EQ(rig.web.targets, c.targets) << c.name;
        EXPECT_EQ(rig.page.DevText, QStringLiteral("KMB-RG WiFi")) << c.name;
        EXPECT_EQ(rig.session.Device->Ssid, QStringLiteral("VORNA_KMB-RG")) << c.name;
        EXPECT_TRUE(rig.session.Device->UseP2p) << c.name;
    }
}

TEST(CheckServiceAllow_Deprecated, MissingMenuFallsBackToMainHtmlOf2858)
{
    TerminalRig rig(QStringLiteral("KMB-RG"), false, false, false);
    rig.web.Refuse(QStringLiteral("/menu.html"), 404);
    rig.web.Page(QStringLiteral("/main.html"), MainHtml(false, true, true, true));
    rig.web.Page(QStringLiteral("/static/sipsettings.html"), QStringLiteral("<html></html>"));
    CheckServiceAllow_Deprecated probe(rig.context);
    EXPECT_EQ(probe.TryToGetKmb22Device(), 3);
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty()); // a refused menu is an answer, not a failure
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMB-RG"));
    EXPECT_FALSE(rig.session.Device->HasWifi);
    EXPECT_TRUE(rig.session.Device->HasPhone);
    EXPECT_EQ(rig.web.targets, (QStringList{QStringLiteral("/menu.html"), QStringLiteral("/main.html")}));

    // A short menu (two lines or fewer) and a soft 404 fall back the same way.
    for (const QString& menu : {QStringLiteral("<html>\r\n</html>"), SoftNotFound() + QStringLiteral("\r\nx\r\ny")}) {
        TerminalRig r2(QStringLiteral("KMB-RG"));
        r2.web.Page(QStringLiteral("/menu.html"), menu);
        r2.web.Page(QStringLiteral("/main.html"), MainHtml(true, true, false, true));
        CheckServiceAllow_Deprecated p2(r2.context);
        EXPECT_EQ(p2.TryToGetKmb22Device(), 1);
        EXPECT_EQ(r2.web.targets, (QStringList{QStringLiteral("/menu.html"), QStringLiteral("/main.html")}));
    }
}

TEST(CheckServiceAllow_Deprecated, TelephonyOf2858NeedsProtocolAndAccountInEitherOrder)
{
    const struct
    {
        QStringList lines;
        int result;
    } cases[] = {
        {{QStringLiteral("var voip_enabled = '1';")}, 2},
        {{QStringLiteral("var voiceProtocol = 'SIP';"), QStringLiteral("var isVoiceForUserAllowed = '1';")}, 2},
        {{QStringLiteral("var isVoiceForUserAllowed = '1';"), QStringLiteral("var voiceProtocol = 'SIP';")}, 2},
        {{QStringLiteral("var isVoiceForUserAllowed = '1';")}, 0},
        {{QStringLiteral("var isVoiceForUserAllowed='1';"), QStringLiteral("var voiceProtocol = 'SIP';")}, 0},
        {{QStringLiteral("var numWl = '1';"), QStringLiteral("var voip_enabled = '1';"),
          QStringLiteral("var voip_enabled = '1';")},
         3},
    };
    for (const auto& c : cases) {
        TerminalRig rig(QStringLiteral("KMB-RG"));
        rig.web.Page(QStringLiteral("/main.html"), Join(c.lines));
        CheckServiceAllow_Deprecated probe(rig.context);
        EXPECT_EQ(probe.TryToGetKmb22b2858Device(), c.result) << c.lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST(CheckServiceAllow_Deprecated, PermissionPagesRefusedOrUnreachable)
{
    {
        TerminalRig rig(QStringLiteral("KMB-RG"));
        rig.web.Refuse(QStringLiteral("/static/pppsettings.html"), 401);
        CheckServiceAllow_Deprecated probe(rig.context);
        EXPECT_EQ(probe.KmbCheckWANservicePage(), 2);
        EXPECT_TRUE(rig.dialogs.boxes.isEmpty());
        EXPECT_EQ(rig.web.targets, QStringList{QStringLiteral("/static/pppsettings.html")});
    }
    {
        TerminalRig rig(QStringLiteral("KMB-RG"));
        rig.web.Page(QStringLiteral("/static/pppsettings.html"), QStringLiteral("ok"));
        rig.web.Refuse(QStringLiteral("/main.html"), 404);
        CheckServiceAllow_Deprecated probe(rig.context);
        EXPECT_EQ(probe.KmbCheckWANservicePage(), 2); // a page without the flag
        EXPECT_TRUE(rig.dialogs.boxes.isEmpty());
    }
    {
        TerminalRig rig(QStringLiteral("KMB-RG"));
        rig.web.Unreachable();
        CheckServiceAllow_Deprecated probe(rig.context);
        EXPECT_EQ(probe.KmbCheckVoipPage(), -1);
        EXPECT_EQ(probe.KmbCheckPppNatEnabled(), -2);
        EXPECT_EQ(rig.dialogs.boxes.size(), 2);
    }
}

TEST(CheckServiceAllow_Deprecated, PppoeStatusLineSitsThreeOrFourLinesBelow)
{
    const struct
    {
        QStringList lines;
        int result;
    } cases[] = {
        {{QStringLiteral("PPPoE"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Enabled")}, 1},
        {{QStringLiteral("PPPoE"), QStringLiteral("PPPoE"), QStringLiteral("b"), QStringLiteral("Enabled"),
          QStringLiteral("Disabled")},
         2},
        {{QStringLiteral("PPPoE"), QStringLiteral("PPPoE x"), QStringLiteral("b"), QStringLiteral("c"),
          QStringLiteral("Enabled")},
         1},
        {{QStringLiteral("PPPoE"), QStringLiteral("a")}, 2}, // beyond the end reads as empty
        {{QStringLiteral("nothing")}, 2},
    };
    for (const auto& c : cases) {
        TerminalRig rig(QStringLiteral("KMB-RG"));
        rig.web.Page(QStringLiteral("/devinfo.cmd"), Join(c.lines));
        CheckServiceAllow_Deprecated probe(rig.context);
        EXPECT_EQ(probe.KmbCheckPppNatEnabled(), c.result) << c.lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST(CheckServiceAllow_Deprecated, Kmb2WithoutNameIsNamedByItsType)
{
    TerminalRig rig(QStringLiteral("KMB-2"), false, true, false);
    rig.session.EnsureDevice().HasWifi = true;
    CheckServiceAllow_Deprecated probe(rig.context);
    probe.Check();
    EXPECT_EQ(rig.page.DevText, QStringLiteral("KMB-2"));
    EXPECT_EQ(rig.session.Device->Name, QStringLiteral("KMB-2"));
    EXPECT_FALSE(rig.session.Device->HasWifi);
    EXPECT_TRUE(rig.ident.NameFound);
    EXPECT_TRUE(rig.web.targets.isEmpty());
}

TEST(ProbeLogging, CaseLineAndScratchFilesWhenLoggingIsOn)
{
    QTemporaryDir dir;
    const DiagState saved = Diag();
    Diag().folder = dir.path();
    Diag().LogEnabled = true;
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.web.Page(QStringLiteral("/main.html"), MainHtml(false, false, true, false));
    CheckServiceAllow_KmbRg_2_8 probe(rig.context);
    probe.Check();
    rig.session.Device->HasWifi = false;
    EXPECT_EQ(ChaeckUsageAllPages(rig.session, rig.host), (QList<int>{7, 9, 12}));
    QFile log(QDir(dir.path()).filePath(QStringLiteral("Log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray raw = log.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    EXPECT_TRUE(text.contains(QStringLiteral(": wifi 0  fxs 1  wan 0\n\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(": NO USE wifi\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(": USE sip 0\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(": NO USE ppp\r\n")));
    EXPECT_TRUE(
        QFile::exists(QDir(dir.path()).filePath(QStringLiteral("CheckServiceAllow_KmbRg_2_8_getMainHtml.txt"))));
    Diag() = saved;
}

} // namespace
