#include "core/session/Navigation.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

// Records what the window would do, with the buttons as the window shows them.
class RecordingHost : public PageHost
{
public:
    // The targets live here as the window's buttons would hold them, so a click follows what was
    // last applied and not the table directly.
    NavButtonState next, back;
    bool startShown = true;
    QStringList calls;

    void ShowStartPage() override
    {
        startShown = true;
        calls << QStringLiteral("start");
    }
    void HidePage(int page) override { calls << QStringLiteral("hide %1").arg(page); }
    void ShowPage(int page) override
    {
        startShown = false;
        calls << QStringLiteral("show %1").arg(page);
    }
    void ApplyLinks(const NavEntry& links) override
    {
        next.Apply(links.Next);
        back.Apply(links.Back);
        calls << QStringLiteral("links");
    }
    // The flag is written as 1 or 0, and 1 means the move was made with Back.
    void LeaveHook(int page, bool b) override { calls << QStringLiteral("leave %1 %2").arg(page).arg(b); }
    void EntryHook(int page, bool b) override { calls << QStringLiteral("enter %1 %2").arg(page).arg(b); }
};

struct Wizard
{
    NavTable table = DefaultNavTable();
    int cur = 0;
    RecordingHost host;

    void ConfigMode()
    {
        // The links go in first, because GoToPage copies the entry of page 1 to the buttons as it
        // shows the page.
        ApplyConfigModeLinks(table);
        GoToPage(host, table, cur, 1, false);
    }
    void UpdateMode()
    {
        ApplyUpdateModeLinks(table);
        GoToPage(host, table, cur, 5, false);
    }
    // Uses the tag without asking whether the button is visible, so a test has to check that
    // before it calls this.
    void Next() { GoToPage(host, table, cur, host.next.Tag, false); }
    void Back() { GoToPage(host, table, cur, host.back.Tag, true); }
};

// What the user sees on a page: -1 for a hidden button; a greyed button is marked as disabled.
struct Seen
{
    int next;
    int back;
    bool backEnabled = true;
};

// A hidden button may still hold an old tag; giving -1 instead keeps that tag out of the
// comparison.
Seen Look(const RecordingHost& h)
{
    return {h.next.Visible ? h.next.Tag : -1, h.back.Visible ? h.back.Tag : -1, h.back.Enabled};
}

} // namespace

TEST(Navigation, ConfigurationModeSequence)
{
    struct Row
    {
        int page;
        Seen seen;
    };
    // Pages reached by Next from page 1 with the default links (the service step rewrites 7..12 later).
    const Row rows[] = {
        {1, {2, 0}}, {2, {5, 1}}, {5, {7, 2}}, {7, {8, 5}}, {8, {11, 7}}, {11, {12, 8}}, {12, {13, 11}},
        {13, {-1, -1, false}},
    };
    Wizard w;
    w.ConfigMode();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        // Stops the test at once, since after one wrong page the remaining rows would be compared
        // with the wrong entries.
        ASSERT_EQ(w.cur, row.page);
        const Seen s = Look(w.host);
        EXPECT_EQ(s.next, row.seen.next);
        EXPECT_EQ(s.back, row.seen.back);
        EXPECT_EQ(s.backEnabled, row.seen.backEnabled);
        if (s.next >= 0)
            w.Next();
    }
}

TEST(Navigation, EveryPageOfTheConfigurationTable)
{
    struct Row
    {
        int page;
        int next;
        int back;
        bool backEnabled;
    };
    const Row rows[] = {
        {1, 2, 0, true},   {2, 5, 1, true},   {3, 4, 2, true},    {4, 5, 3, true},    {5, 7, 2, true},
        {6, 5, 5, false},  {7, 8, 5, true},   {8, 11, 7, true},   {9, -1, 8, true},   {10, 11, 8, true},
        {11, 12, 8, true}, {12, 13, 11, true}, {13, -1, -1, false}, {14, 15, -1, false}, {15, -1, -1, false},
    };
    Wizard w;
    w.ConfigMode();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        // Jumps straight to the page, because the Next chain passes over 3, 4, 6, 9 and 10.
        GoToPage(w.host, w.table, w.cur, row.page, false);
        const Seen s = Look(w.host);
        EXPECT_EQ(s.next, row.next);
        EXPECT_EQ(s.back, row.back);
        // The enabled flag means something only while Back is visible. Page 6 shows the
        // difference: its Back is there, pointing to 5, but greyed.
        if (row.back >= 0) {
            EXPECT_EQ(s.backEnabled, row.backEnabled);
        }
    }
}

TEST(Navigation, UpdateModeShowsNoNextOnPage5AndReturnsToStart)
{
    Wizard w;
    w.UpdateMode();
    EXPECT_EQ(w.cur, 5);
    EXPECT_EQ(Look(w.host).next, -1);
    EXPECT_EQ(Look(w.host).back, 0);
    GoToPage(w.host, w.table, w.cur, 6, false);  // the page's update button
    EXPECT_EQ(Look(w.host).next, 0);
    EXPECT_EQ(Look(w.host).back, -1);
    w.host.calls.clear();
    w.Next();
    EXPECT_TRUE(w.host.startShown);
    EXPECT_EQ(w.cur, 6) << "the start page does not become the current page";
    EXPECT_EQ(w.host.calls, QStringList({"hide 6", "start"})) << "no hooks run on the way to the start page";
}

TEST(Navigation, BackToStartThenConfigurationRestoresModeLinks)
{
    Wizard w;
    w.UpdateMode();
    w.Back();
    EXPECT_TRUE(w.host.startShown);
    // Entry 8 leads to 11 by default. Switching the mode rewrites entries 5 and 6, which update
    // mode had changed, and must leave this one alone.
    w.table[8].Next = {true, 9};  // a rewrite of the last run stays
    w.ConfigMode();
    EXPECT_EQ(w.cur, 1);
    EXPECT_EQ(w.table[5], (NavEntry{{true, 7}, {true, 2}}));
    EXPECT_EQ(w.table[6], (NavEntry{{true, 5}, {false, 5}}));
    EXPECT_EQ(w.table[8].Next.Target, 9);
}

TEST(Navigation, GoToPageOrderLeavesOldPageBeforeEnteringNew)
{
    Wizard w;
    w.ConfigMode();
    GoToPage(w.host, w.table, w.cur, 3, false);
    w.host.calls.clear();
    w.Back();
    // The hooks run last: page 2 is already visible with its links applied when the leave hook of
    // page 3 is called, and that one still comes before the entry hook of page 2.
    EXPECT_EQ(w.host.calls, QStringList({"hide 3", "show 2", "links", "leave 3 1", "enter 2 1"}));
    EXPECT_EQ(w.cur, 2);
}

TEST(Navigation, ShowButtonKeepsLinklessButtonHidden)
{
    NavButtonState b;
    // A target of -1 means there is no link, and then even Show(true) keeps the button hidden.
    b.Apply({true, -1});
    b.Show(true);
    EXPECT_FALSE(b.Visible);
    // With a target the button is visible; the false only greys it.
    b.Apply({false, 5});
    EXPECT_TRUE(b.Visible);
    EXPECT_FALSE(b.Enabled);
    b.Show(false);
    EXPECT_FALSE(b.Visible);
    b.Show(true);
    EXPECT_TRUE(b.Visible);
}
