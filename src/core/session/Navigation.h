#pragma once

#include "core/session/Pages.h"

#include <array>

// A link of the Back or Next button: target -1 hides the button, a disabled link with a target greys it.
struct NavLink
{
    bool Enabled = false;
    int Target = Pages::None;
    bool operator==(const NavLink&) const = default;
};

struct NavEntry
{
    NavLink Next;
    NavLink Back;
    bool operator==(const NavEntry&) const = default;
};

constexpr int PageCount = Pages::Count;
using NavTable = std::array<NavEntry, PageCount>;

NavTable DefaultNavTable();

// Link rewrites of the two modes (pages 5 and 6).
void ApplyConfigModeLinks(NavTable& table);
void ApplyUpdateModeLinks(NavTable& table);

// What the window does for GoToPage, so the sequence of steps lives in one place and tests can
// walk the wizard without widgets.
class PageHost
{
public:
    virtual ~PageHost() = default;
    virtual void ShowStartPage() = 0;                      // height 350, button panel hidden, start page shown
    virtual void HidePage(int page) = 0;
    virtual void ShowPage(int page) = 0;                   // shows the button panel and the page
    virtual void ApplyLinks(const NavEntry& links) = 0;    // Next link to BtnNext, Back link to BtnReturn
    virtual void LeaveHook(int page, bool back) = 0;
    virtual void EntryHook(int page, bool back) = 0;
};

// Switches to `target` in the order the window relies on: hide, show, links, leave hook of the
// old page, CurPage, entry hook of the new one. Target 0 only returns to the start page.
void GoToPage(PageHost& host, const NavTable& table, int& curPage, int target, bool back);

// A button shows its link's target as a tag and is visible only when the target is 0 or more.
struct NavButtonState
{
    bool Visible = false;
    bool Enabled = false;
    int Tag = -1;
    void Apply(const NavLink& link)
    {
        Enabled = link.Enabled;
        Tag = link.Target;
        Visible = link.Target >= 0;
    }
    // ShowNextButton/ShowBackButton: a button whose link has no target stays hidden.
    void Show(bool visible) { Visible = visible && Tag >= 0; }
};
