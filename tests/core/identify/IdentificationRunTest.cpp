#include "TerminalPages.h"
#include "TerminalRig.h"

#include "core/identify/IdentificationRun.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Outcome = Identification::Outcome;
using namespace TerminalPages;

IdentificationRun::Result RunOn(TerminalRig& rig, bool ask, int budgetMs = 90000)
{
    Identification identification(rig.context);
    return IdentificationRun::Run(identification, rig.context, budgetMs, ask);
}

TEST(IdentificationRun, TheModelTextNamesItsTypeByTheFamilyName)
{
    struct Case
    {
        const char* model;
        const char* chosen;
        const char* named; // what TypeNamedBy gives
        bool fits;
    };
    const Case cases[] = {
        {"KMB-2 7700", "KMB-RG:rev.C", "KMB-2", false},
        {"KMB-RG 7702W", "KMB-2", "KMB-RG", false},
        {"KMB-RG-C 7702W", "KMB-RG:rev.C", "KMB-RG", true}, // revisions are not told apart
        {"KMB-RG-B 7704", "KMB-RG", "KMB-RG", true},
        {"KMA-RG-7702-W", "KMA-RG", "KMA-RG", true},
        {"KMA-RG 7702W", "KMA-RG:rev.B", "KMA-RG", true},
        {"KMA-RG-7702-W", "KMB-RG", "KMA-RG", false},
        {"kmb-2 7702w", "KMB-RG", "KMB-2", false},                    // the terminal's own spelling
        {"KMB-RG 7702 (KMB-2 compatible)", "KMB-2", "KMB-RG", false}, // the first name counts
        {"VRN ONT 7702", "KMB-2", "", true},                          // names no type: nothing to say
        {"", "KMA-RG", "", true},
        {"KMB-", "KMB-2", "", true},
        {"KMB-RGX", "KMB-RG", "KMB-RG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const QString named = IdentificationRun::TypeNamedBy(QString::fromUtf8(c.model));
        EXPECT_EQ(named, QString::fromUtf8(c.named));
        EXPECT_EQ(named.isEmpty() || IdentificationRun::Fits(named, QString::fromUtf8(c.chosen)), c.fits);
    }
}

// The model check of one identification, on each family's information page, asked (page 5) or not (kmctl).
TEST(IdentificationRun, ATerminalOfAnotherTypeIsNeverPassedInSilence)
{
    struct Case
    {
        const char* chosen;
        const char* page;
        QString body;
        const char* looksLike;
    };
    const Case cases[] = {
        {"KMB-2", "/devinfo.cmd", KmbDevinfo(QStringLiteral("KMB-RG 7702W"), QStringLiteral("2.2.1339")), "KMB-RG"},
        {"KMB-RG:rev.C", "/devinfo.cmd", KmbDevinfo(QStringLiteral("KMB-2 7700"), QStringLiteral("2.2.2858")), "KMB-2"},
        {"KMA-RG", "/cgi-bin/webif/user/info.sh", KmaInfo(QStringLiteral("KMB-RG 7702W")), "KMB-RG"},
        {"KMB-RG:rev.B", "/devinfo.cmd", KmbDevinfo(QStringLiteral("KMB-2 7702W"), QStringLiteral("2.8.4102")),
         "KMB-2"},
        {"KMB-RG", "/devinfo.cmd", KmbDevinfo(QStringLiteral("KMB-RG 7702W"), QStringLiteral("2.2.1339")), ""},
    };
    for (const Case& c : cases) {
        for (const int answer : {-1, 0, 1}) { // -1: not asked (kmctl)
            SCOPED_TRACE(std::string(c.chosen) + " answer " + std::to_string(answer));
            TerminalRig rig(QString::fromUtf8(c.chosen));
            rig.web.Page(QString::fromUtf8(c.page), c.body);
            rig.web.Page(QStringLiteral("/main.html"), MainHtml(true, true, true, true));
            rig.dialogs.answer = answer == 1;
            const auto r = RunOn(rig, answer >= 0);
            const QString looksLike = QString::fromUtf8(c.looksLike);
            EXPECT_EQ(r.looksLike, looksLike);
            EXPECT_EQ(r.outcome, Outcome::VersionFound) << rig.dialogs.boxes.join(u'\n').toStdString();
            if (looksLike.isEmpty()) {
                EXPECT_TRUE(r.Found());
                EXPECT_TRUE(r.ModelWarning(rig.session.DevType).isEmpty());
                EXPECT_TRUE(rig.dialogs.boxes.isEmpty());
                continue;
            }
            const QString warning = r.ModelWarning(rig.session.DevType);
            EXPECT_TRUE(warning.contains(looksLike) && warning.contains(rig.session.DevType) &&
                        warning.contains(r.modelText) && !r.modelText.isEmpty())
                << warning.toStdString();
            if (answer < 0) {
                EXPECT_TRUE(rig.dialogs.boxes.isEmpty()) << "kmctl reports, it does not ask";
                EXPECT_TRUE(r.Found());
                continue;
            }
            ASSERT_EQ(rig.dialogs.boxes.size(), 1);
            EXPECT_TRUE(
                rig.dialogs.boxes[0].startsWith(IdentificationRun::ModelCaption + QStringLiteral(": ") + warning));
            EXPECT_EQ(rig.dialogs.icons[0], DialogSink::Icon::Question);
            EXPECT_EQ(r.Found(), answer == 1);
            EXPECT_EQ(r.modelDeclined, answer == 0);
            // Entered again for the same terminal: asked again only when the user said no.
            {
                rig.dialogs.Clear();
                rig.host.EnterPage(Pages::Identification);
                const auto again = RunOn(rig, true);
                EXPECT_EQ(again.looksLike, looksLike);
                EXPECT_EQ(rig.dialogs.boxes.size(), answer == 1 ? 0 : 1);
                EXPECT_EQ(again.Found(), answer == 1);
            }
            if (answer == 0) {
                EXPECT_FALSE(rig.host.next.Visible);
                EXPECT_TRUE(rig.host.back.Visible);
                EXPECT_FALSE(rig.page.BtnUpdateEnabled);
                EXPECT_TRUE(rig.page.AttText.contains(looksLike)) << rig.page.AttText.toStdString();
                EXPECT_FALSE(r.RecordError().isEmpty());
            } else {
                EXPECT_TRUE(r.RecordError().isEmpty());
            }
        }
    }
}

// The old-firmware probe writes the chosen type into the record's name: the check reads the terminal's own
// text, so a KMB-2 chosen on a KMB-RG whose page had no model line is not taken for one that fits.
TEST(IdentificationRun, TheCheckReadsTheTerminalsTextNotTheRecordsName)
{
    TerminalRig rig(QStringLiteral("KMB-2"));
    QString page = KmbDevinfo(QStringLiteral("KMB-RG 7702W"), QStringLiteral("2.2.1339"));
    page.replace(QStringLiteral("Device type:</td><td>KMB-RG 7702W</td>"), QStringLiteral("Device:</td><td>?</td>"));
    rig.web.Page(QStringLiteral("/devinfo.cmd"), page);
    const auto r = RunOn(rig, true);
    EXPECT_TRUE(r.looksLike.isEmpty());
    EXPECT_TRUE(r.Found());
}

// The chosen type's first page does not answer: the run ends with its failure on the page and Back, and
// the other types' information pages say what the terminal is.
TEST(IdentificationRun, AFirstPageThatDoesNotAnswerEndsWithTheFailureShown)
{
    struct Case
    {
        const char* chosen;
        const char* answering; // the page the terminal serves
        QString body;
        const char* looksLike;
        QStringList targets;
    };
    const Case cases[] = {
        {"KMA-RG:rev.B",
         "/cgi-bin/webif/user/info.sh",
         KmaInfo(QStringLiteral("KMA-RG 7702W")),
         "",
         {QStringLiteral("/info.html"), QStringLiteral("/cgi-bin/webif/user/info.sh"), QStringLiteral("/devinfo.cmd")}},
        {"KMA-RG",
         "/devinfo.cmd",
         KmbDevinfo(QStringLiteral("KMB-2 7700"), QStringLiteral("2.2.2858")),
         "KMB-2",
         {QStringLiteral("/cgi-bin/webif/user/info.sh"), QStringLiteral("/info.html"), QStringLiteral("/devinfo.cmd")}},
        {"KMA-RG:rev.B",
         "/cgi-bin/webif/user/info.sh",
         KmaInfo(QStringLiteral("KMB-RG 7702W")),
         "KMB-RG",
         {QStringLiteral("/info.html"), QStringLiteral("/cgi-bin/webif/user/info.sh")}},
        // What answers holds no model line, or garbage: nothing is named.
        {"KMA-RG",
         "/info.html",
         QStringLiteral("\x01\x02<td>Board type:</td>"),
         "",
         {QStringLiteral("/cgi-bin/webif/user/info.sh"), QStringLiteral("/info.html"), QStringLiteral("/devinfo.cmd")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " on " + c.answering);
        TerminalRig rig(QString::fromUtf8(c.chosen));
        rig.web.Page(QString::fromUtf8(c.answering), c.body);
        const auto r = RunOn(rig, true);
        EXPECT_EQ(r.outcome, Outcome::FetchFailed);
        EXPECT_FALSE(r.Found());
        EXPECT_EQ(r.looksLike, QString::fromUtf8(c.looksLike));
        EXPECT_EQ(rig.web.targets, c.targets);
        ASSERT_EQ(rig.dialogs.boxes.size(), 1) << "the refusal's box, and no question: nothing to go on with";
        EXPECT_NE(rig.page.AttText, QStringLiteral("Идет запрос данных..."));
        EXPECT_EQ(rig.page.picture, Page5State::Picture::Att);
        if (*c.looksLike) {
            EXPECT_TRUE(rig.page.AttText.contains(QString::fromUtf8(c.looksLike))) << rig.page.AttText.toStdString();
        }
        EXPECT_TRUE(rig.host.back.Visible);
        EXPECT_FALSE(rig.host.next.Visible);
        EXPECT_FALSE(rig.session.Device) << "another type's page fills no record";
        EXPECT_EQ(rig.web.budgets, (QList<int>{90000, 0}));
    }
}

// Only a page the terminal does not have sends the search on: an unreachable terminal would make each
// further page wait for its own time-out, and a refused account says nothing about the type.
TEST(IdentificationRun, OnlyAMissingPageIsSearchedFurther)
{
    for (const bool unreachable : {true, false}) {
        SCOPED_TRACE(unreachable ? "unreachable" : "refused 401");
        TerminalRig rig(QStringLiteral("KMA-RG:rev.B"));
        rig.web.Page(QStringLiteral("/devinfo.cmd"),
                     KmbDevinfo(QStringLiteral("KMB-2 7700"), QStringLiteral("2.2.2858")));
        if (unreachable)
            rig.web.Unreachable();
        else
            rig.web.Refuse(QStringLiteral("/info.html"), 401);
        const auto r = RunOn(rig, true);
        EXPECT_EQ(rig.web.targets, QStringList{QStringLiteral("/info.html")});
        EXPECT_TRUE(r.looksLike.isEmpty());
        EXPECT_EQ(r.RecordError(), QStringLiteral("the information page could not be fetched"));
        EXPECT_NE(rig.page.AttText, QStringLiteral("Идет запрос данных..."));
        EXPECT_TRUE(rig.host.back.Visible);
    }
}

// Stalling probes end at the budget, whoever runs identification; anything else that ends the run is boxed
// the same way. The budget never outlives the run.
TEST(IdentificationRun, TheBudgetAndWhatEndsARunEarlyAreHandledInOnePlace)
{
    for (const bool ask : {true, false}) {
        {
            SCOPED_TRACE(ask ? "budget, page 5" : "budget, kmctl");
            TerminalRig rig(QStringLiteral("KMB-RG"));
            rig.web.Page(QStringLiteral("/devinfo.cmd"),
                         KmbDevinfo(QStringLiteral("KMB-RG 7704W"), QStringLiteral("2.8.2858")));
            rig.web.Page(QStringLiteral("/main.html"), MainHtml(true, true, true, false));
            rig.web.budgetRunsOutAt = QStringLiteral("/main.html");
            const auto r = RunOn(rig, ask, 1500);
            EXPECT_TRUE(r.budgetExceeded);
            EXPECT_FALSE(r.Found());
            EXPECT_EQ(rig.web.budgets, (QList<int>{1500, 0}));
            EXPECT_EQ(rig.dialogs.boxes, QStringList{QStringLiteral("Терминал не отвечает: Терминал не ответил "
                                                                    "полностью за 1.5 с.\nПроверьте подключение и "
                                                                    "повторите попытку.")});
            EXPECT_EQ(rig.dialogs.icons, QList<DialogSink::Icon>{DialogSink::Icon::Error});
            EXPECT_EQ(r.RecordError(), QStringLiteral("identification outlasted its budget"));
            EXPECT_TRUE(rig.host.back.Visible);
            EXPECT_FALSE(rig.host.next.Visible);
            EXPECT_EQ(rig.page.picture, Page5State::Picture::Att);
        }
        {
            SCOPED_TRACE(ask ? "exception, page 5" : "exception, kmctl");
            TerminalRig rig(QStringLiteral("KMB-RG"));
            rig.web.onFetch = [](const QString&) { throw std::runtime_error("кончилась память"); };
            const auto r = RunOn(rig, ask, 0);
            EXPECT_FALSE(r.budgetExceeded);
            EXPECT_EQ(r.exception, QStringLiteral("кончилась память"));
            EXPECT_EQ(rig.dialogs.boxes.size(), 1);
            EXPECT_TRUE(rig.dialogs.boxes.value(0).endsWith(QStringLiteral(": кончилась память")));
            EXPECT_EQ(rig.web.budgets, (QList<int>{0, 0}));
            EXPECT_TRUE(rig.host.back.Visible);
        }
    }
    {
        // Told to stop: no box, the caller ends; the budget is still taken away.
        TerminalRig rig(QStringLiteral("KMB-RG"));
        rig.web.onFetch = [](const QString&) { throw OperationCancelled(); };
        EXPECT_THROW(RunOn(rig, true, 1000), OperationCancelled);
        EXPECT_TRUE(rig.dialogs.boxes.isEmpty());
        EXPECT_EQ(rig.web.budgets, (QList<int>{1000, 0}));
    }
}

} // namespace
