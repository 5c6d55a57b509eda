#include "IdentifyRig.h"

#include <gtest/gtest.h>

#include "core/diag/Diag.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

using Outcome = Identification::Outcome;

// Turns Latin-1 literals into the list type that Targets() returns, so an expected journal can be
// compared in one step.
QStringList T(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* t : list)
        out << QString::fromLatin1(t);
    return out;
}

// One terminal type at one firmware generation: the probe it gets, the exact requests it makes, and
// what the configuration wizard will offer.
struct GenerationCase
{
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    QString type;
    QString firmware;
    QString probe;
    // Compared as a whole list: order and repeats count, and one extra or missing request fails
    // the case.
    QStringList targets;
    // Wizard page numbers in the order they are visited, beginning with 7, where the walk in the
    // test also starts.
    QList<int> chain;
    QString version;
};

class Generations : public ::testing::TestWithParam<GenerationCase>
{
};

TEST_P(Generations, IdentifiesAndProbesThePagesOfItsGeneration)
{
    const GenerationCase& c = GetParam();
    IdentifyRig rig(c.type, c.firmware);
    EXPECT_EQ(rig.Identify(), Outcome::VersionFound);
    EXPECT_EQ(rig.Targets(), c.targets);
    EXPECT_EQ(rig.identification.ProbeClass(), c.probe);
    EXPECT_EQ(rig.identification.Chain(), c.chain);
    EXPECT_EQ(rig.page.VersionText, c.version);
    EXPECT_FALSE(rig.page.DevText.isEmpty());
    // On failure the message lists the boxes that were raised, which usually tells more than the
    // failed check itself.
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty()) << rig.dialogs.boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rig.host.next.Visible);
    EXPECT_TRUE(rig.host.back.Visible);
    EXPECT_FALSE(rig.session.Device->UsePortRoles);
    // The chain is what the navigation table now leads through.
    QList<int> walked{7};
    // Follows the Next links from page 7 and stops at the last page of the expected chain, or
    // before a link to 13, which no expected chain contains. The limit of six entries ends the
    // walk if the links form a loop. For KMB-2 the list grows from 7 to 7, 8 and then 7, 8, 11,
    // where it stops. A wrong link puts another number in the list, and the comparison below
    // fails.
    while (walked.size() < 6 && rig.session.NavLinks[walked.last()].Next.Target != 13 &&
           walked.last() != c.chain.last())
        walked << rig.session.NavLinks[walked.last()].Next.Target;
    EXPECT_EQ(walked, c.chain);
}

const GenerationCase GenerationCases[] = {
    {"kma_rg",
     QStringLiteral("KMA-RG"),
     QStringLiteral("6.1.1"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     T({"/cgi-bin/webif/user/info.sh"}),
     {7, 8, 9, 10, 11},
     QStringLiteral("6.1.1")},
    {"kma_rg_rev_b",
     QStringLiteral("KMA-RG:rev.B"),
     QStringLiteral("3.14.2.22"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     T({"/info.html", "/menu.html"}),
     {7, 8, 9, 10, 11},
     QStringLiteral("3.14.2.22")},
    {"kmb_rg_2_2",
     QStringLiteral("KMB-RG"),
     QStringLiteral("2.2.1339"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     T({"/devinfo.cmd", "/menu.html", "/static/sipsettings.html", "/main.html", "/static/pppsettings.html",
        "/main.html", "/devinfo.cmd"}),
     {7, 8, 9, 10, 11},
     QStringLiteral("2.2.1339")},
    {"kmb_rg_2_8",
     QStringLiteral("KMB-RG"),
     QStringLiteral("2.8.4102"),
     QStringLiteral("CheckServiceAllow_KmbRg_2_8"),
     T({"/devinfo.cmd", "/main.html", "/main.html", "/main.html"}),
     {7, 8, 9, 10, 11},
     QStringLiteral("2.8.4102")},
    // 2.9 is older than 2.8 for the probe choice: no menu.html, so the 2.2.2858 main page answers.
    {"kmb_rg_2_9",
     QStringLiteral("KMB-RG"),
     QStringLiteral("2.9.3001"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     T({"/devinfo.cmd", "/menu.html", "/main.html", "/static/sipsettings.html", "/main.html",
        "/static/pppsettings.html", "/main.html", "/devinfo.cmd"}),
     {7, 8, 9, 10, 11},
     QStringLiteral("2.9.3001")},
    // 3.x answers devinfo.cmd with a "404 Not Found" text: the one retry reads info.html.
    {"kmb_rg_3_0",
     QStringLiteral("KMB-RG"),
     QStringLiteral("3.0.5120"),
     QStringLiteral("CheckServiceAllow_KmbRg_2_8"),
     T({"/devinfo.cmd", "/info.html", "/main.html", "/main.html", "/main.html"}),
     {7, 8, 9, 10, 11},
     QStringLiteral("3.0.5120")},
    {"kmb2_2_2",
     QStringLiteral("KMB-2"),
     QStringLiteral("2.2.1339"),
     QStringLiteral("CheckServiceAllow_Deprecated"),
     T({"/devinfo.cmd", "/static/pppsettings.html", "/main.html", "/devinfo.cmd"}),
     {7, 8, 11},
     QStringLiteral("2.2.1339")},
    {"kmb2_2_8",
     QStringLiteral("KMB-2"),
     QStringLiteral("2.8.4102"),
     QStringLiteral("CheckServiceAllow_Kmb2_2_8"),
     T({"/devinfo.cmd", "/main.html", "/main.html"}),
     {7, 8, 11},
     QStringLiteral("2.8.4102")},
    {"kmb_rg_rev_b",
     QStringLiteral("KMB-RG:rev.B"),
     QStringLiteral("2.8.4102"),
     QStringLiteral("CheckServiceAllow_KmbRg_RevB"),
     T({"/devinfo.cmd", "/main.html", "/main.html", "/main.html"}),
     {7, 8, 9, 10, 11},
     QStringLiteral("2.8.4102")},
    {"kmb_rg_rev_c",
     QStringLiteral("KMB-RG:rev.C"),
     QStringLiteral("3.0.5120"),
     QStringLiteral("CheckServiceAllow_KmbRg_RevC"),
     T({"/devinfo.cmd", "/info.html", "/main.html", "/main.html", "/main.html"}),
     {7, 8, 9, 10, 11},
     QStringLiteral("3.0.5120")},
};

// The row name replaces the numeric index, giving names such as
// Sim/Generations.IdentifiesAndProbesThePagesOfItsGeneration/kmb2_2_8 that can be used in a test
// filter.
INSTANTIATE_TEST_SUITE_P(Sim, Generations, ::testing::ValuesIn(GenerationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IdentifyAgainstSim, PermissionsOfTheUserAccountShapeTheChain)
{
    // Firmware 2.8: no PPPoE and no port mapping for the user; telephony allowed.
    IdentifyRig rig(QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102"),
                    QJsonObject{{QStringLiteral("user_pppoe"), false}, {QStringLiteral("user_port_mapping"), false}});
    EXPECT_EQ(rig.Identify(), Outcome::VersionFound);
    // With full permissions this firmware gives 7, 8, 9, 10, 11, as in the table above. Here 8
    // drops out and 11 gives way to 12, while 9 and 10 stay because telephony is still allowed.
    EXPECT_EQ(rig.identification.Chain(), (QList<int>{7, 9, 10, 12}));
    // Firmware 2.2 with the PPPoE link down loses the P2P page.
    IdentifyRig old(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"),
                    QJsonObject{{QStringLiteral("pppoe_link"), QStringLiteral("down")}});
    EXPECT_EQ(old.Identify(), Outcome::VersionFound);
    // Only the end of the chain differs from the 2.2 row of the table: 12 stands where 11 was, and
    // 8 is kept although the link is down.
    EXPECT_EQ(old.identification.Chain(), (QList<int>{7, 8, 9, 10, 12}));
}

TEST(IdentifyAgainstSim, SoftNotFoundIsRetriedOncePerProgramRun)
{
    // Both runs below share this rig, and with it the IdentificationState that remembers the
    // retry. A second rig would start with a fresh state and would retry again.
    IdentifyRig rig(QStringLiteral("KMB-RG"), QStringLiteral("2.8.4102"),
                    QJsonObject{{QStringLiteral("devinfo_not_found"), true}});
    EXPECT_EQ(rig.Identify(), Outcome::VersionFound);
    EXPECT_TRUE(rig.ident.InfoRetryUsed);
    // Entering page 5 again: the "404 Not Found" page is read as it is, nothing is retried.
    EXPECT_EQ(rig.Identify(), Outcome::NoVersion);
    // The journal keeps growing across both runs. The first five requests belong to the first run,
    // with info.html as the retry. The last four belong to the second, which goes from devinfo.cmd
    // straight to the main.html probes, so the probes are made even when no version was found.
    EXPECT_EQ(rig.Targets(), T({"/devinfo.cmd", "/info.html", "/main.html", "/main.html", "/main.html", "/devinfo.cmd",
                                "/main.html", "/main.html", "/main.html"}));
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty());
}

TEST(IdentifyAgainstSim, WrongPasswordGivesTheProtocolDialog)
{
    QTemporaryDir logDir;
    // Diag() hands out state shared by the whole process. The copy taken here is put back further
    // down, otherwise later tests in the same binary would go on logging into a folder that is
    // deleted with logDir.
    const DiagState saved = Diag();
    Diag().folder = logDir.path();
    Diag().LogEnabled = true;
    // The simulator expects another password than the one the session sends for the user account,
    // so the first page is already refused.
    IdentifyRig rig(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"),
                    QJsonObject{{QStringLiteral("user_password"), QStringLiteral("other")}});
    EXPECT_EQ(rig.Identify(), Outcome::FetchFailed);
    // The refusal ends the run: no retry and no permission probe follows.
    EXPECT_EQ(rig.Targets(), T({"/devinfo.cmd"}));
    // On an empty journal value(0) yields a default object and the status reads as 0, so the check
    // fails instead of reading past the end.
    EXPECT_EQ(rig.sim->Journal().value(0).value(QStringLiteral("status")).toInt(), 401);
    EXPECT_EQ(rig.dialogs.boxes, QStringList{QStringLiteral(
                                     "Ошибка подключения (EIdHTTPProtocolException): Не удалось загрзить страницу \n"
                                     "Проверьте правильность подключения и повторите попытку")});
    EXPECT_TRUE(rig.host.back.Visible);
    EXPECT_FALSE(rig.host.next.Visible);
    // No device record exists after a failed fetch, so code that runs after Identify() must not
    // use Device without checking the outcome.
    EXPECT_FALSE(rig.session.Device);
    // Restored before the first ASSERT, because a failing ASSERT leaves the function at once and
    // would skip this line.
    Diag() = saved;
    QFile log(QDir(logDir.path()).filePath(QStringLiteral("Log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray raw = log.readAll();
    // The log is UTF-16, and fromUtf16 counts 16-bit units, hence half the byte count. Reading the
    // bytes as UTF-8 would make the text searches below fail.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    const QString url = QStringLiteral("http://127.0.0.1:%1/devinfo.cmd").arg(rig.sim->Port());
    // The line break is part of the searched text, so the address has to end the log line with
    // nothing appended to it.
    EXPECT_TRUE(text.contains(QStringLiteral(": Попытка запроса страницы INFO: ") + url + QStringLiteral("\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(": Не удалось загрузить страницу: ") + url + QStringLiteral("\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(": Код ошибки: 401\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("other"))); // the password never reaches the log
    // With logging on nothing was parsed, so no scratch file was written.
    EXPECT_FALSE(QFile::exists(QDir(logDir.path()).filePath(QStringLiteral("ConnectionToDevice.txt"))));
}

TEST(IdentifyAgainstSim, UnreachableTerminalGivesTheSocketDialog)
{
    IdentifyRig rig(QStringLiteral("KMA-RG"), QStringLiteral("6.1.1"));
    // Stopped only after the rig is built, since the session needs the port of a running
    // simulator. The port is then still set in the session, but nothing listens on it.
    rig.sim->Stop();
    EXPECT_EQ(rig.Identify(), Outcome::FetchFailed);
    EXPECT_EQ(rig.dialogs.boxes,
              QStringList{QStringLiteral("Ошибка подключения (EIdSocketError): Не удалось подключиться к устройству\n"
                                         "Проверьте правильность подключения и повторите попытку")});
    EXPECT_TRUE(rig.host.back.Visible);
    // The progress text stays on the page after the failure; the error is told by the dialog
    // alone.
    EXPECT_EQ(rig.page.AttText, QStringLiteral("Идет запрос данных..."));
}

TEST(IdentifyAgainstSim, AdminAccountReadsInfoHtml)
{
    // The last three arguments are update mode off, admin account on and user account off. Their
    // order matters, as all three are plain bools and the compiler would accept a swap.
    IdentifyRig rig(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"), {}, false, true, false);
    EXPECT_EQ(rig.session.webUser, QStringLiteral("admin"));
    EXPECT_EQ(rig.Identify(), Outcome::VersionFound);
    // Four requests, against seven for the user account on the same firmware in the table above.
    // The admin account starts at info.html and reads voicesip_basic.html, which the user account
    // never asks for there.
    EXPECT_EQ(rig.Targets(), T({"/info.html", "/menu.html", "/voicesip_basic.html", "/main.html"}));
    EXPECT_EQ(rig.page.VersionText, QStringLiteral("2.2.1339"));
    const auto journal = rig.sim->Journal();
    EXPECT_EQ(journal.value(0).value(QStringLiteral("status")).toInt(), 200);
}

// The decision table of the update verdict, one terminal per row.
struct VerdictCase
{
    const char* name;
    QString type;
    QString firmware;
    // True when the wizard was entered to update the firmware, false when it was entered to
    // configure the terminal. The same firmware can get a different verdict in each.
    bool updateMode;
    Page5State::Verdict verdict;
    QString shown;
    QString caption;
};

class Verdicts : public ::testing::TestWithParam<VerdictCase>
{
};

TEST_P(Verdicts, PageFiveShowsTheVerdict)
{
    const VerdictCase& c = GetParam();
    IdentifyRig rig(c.type, c.firmware, {}, c.updateMode);
    EXPECT_EQ(rig.Identify(), Outcome::VersionFound);
    EXPECT_EQ(rig.page.verdict, c.verdict);
    EXPECT_EQ(rig.page.VersionText, c.shown);
    // The button is disabled only when no update is needed. A roll-back leaves it enabled, with
    // another caption.
    EXPECT_EQ(rig.page.BtnUpdateEnabled, c.verdict != Page5State::Verdict::NoUpdateNeeded);
    EXPECT_EQ(rig.page.BtnUpdateCaption, c.caption);
    // In update mode the way forward is the button on the page, so Next is hidden whatever the
    // verdict is.
    EXPECT_EQ(rig.host.next.Visible, !c.updateMode);
    EXPECT_TRUE(rig.host.back.Visible);
    // KMA-RG has nothing to probe page by page; rev.B reads its 2.2-style menu.
    EXPECT_EQ(rig.Targets(), c.type == QStringLiteral("KMA-RG") ? T({"/cgi-bin/webif/user/info.sh"})
                                                                : T({"/info.html", "/menu.html"}));
}

using V = Page5State::Verdict;
const QString Upd = QStringLiteral("Обновить");
const VerdictCase VerdictCases[] = {
    {"kma_5_9_9", QStringLiteral("KMA-RG"), QStringLiteral("5.9.9"), false, V::UpdateNeeded, QStringLiteral("5.9.9"),
     Upd},
    {"kma_6_1_0", QStringLiteral("KMA-RG"), QStringLiteral("6.1.0"), true, V::UpdateNeeded, QStringLiteral("6.1.0"),
     Upd},
    {"kma_6_1_1", QStringLiteral("KMA-RG"), QStringLiteral("6.1.1"), true, V::NoUpdateNeeded, QStringLiteral("6.1.1"),
     Upd},
    {"kma_6_2_0", QStringLiteral("KMA-RG"), QStringLiteral("6.2.0"), false, V::NoUpdateNeeded, QStringLiteral("6.2.0"),
     Upd},
    {"kma_2_5_3", QStringLiteral("KMA-RG"), QStringLiteral("2.5.3"), false, V::UpdateNeeded, QStringLiteral("2.5.3"), Upd},
    {"kma_1339", QStringLiteral("KMA-RG"), QStringLiteral("1339"), false, V::UpdateNeeded, QStringLiteral("1339"), Upd},
    {"revb_2_10_1_1", QStringLiteral("KMA-RG:rev.B"), QStringLiteral("2.10.1.1"), false, V::UpdateNeeded,
     QStringLiteral("2.10.1.1"), Upd},
    {"revb_3_13_5_0", QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.13.5.0"), true, V::UpdateNeeded,
     QStringLiteral("3.13.5.0"), Upd},
    {"revb_3_14_2_21", QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.14.2.21"), false, V::UpdateNeeded,
     QStringLiteral("3.14.2.21"), Upd},
    {"revb_3_14_2_22_config", QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.14.2.22"), false, V::NoUpdateNeeded,
     QStringLiteral("3.14.2.22"), Upd},
    {"revb_3_14_2_22_update", QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.14.2.22"), true, V::NoUpdateNeeded,
     QStringLiteral("3.14.2.22"), Upd},
    {"revb_3_15_config", QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.15.0.0"), false, V::NoUpdateNeeded,
     QStringLiteral("3.15.0.0"), Upd},
    {"revb_3_15_update", QStringLiteral("KMA-RG:rev.B"), QStringLiteral("3.15.0.0"), true, V::RollBack,
     QStringLiteral("3.15.0.0"), QStringLiteral("Откатить")},
    {"revb_4_1", QStringLiteral("KMA-RG:rev.B"), QStringLiteral("4.1.0.0"), false, V::UpdateNeeded,
     QStringLiteral("4.1.0.0"), Upd},
};

INSTANTIATE_TEST_SUITE_P(Sim, Verdicts, ::testing::ValuesIn(VerdictCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
