#include "session/Navigation.h"

NavTable DefaultNavTable()
{
    NavTable t{};
    auto set = [&t](int page, bool ne, int nt, bool be, int bt) { t[page] = {{ne, nt}, {be, bt}}; };
    set(1, true, 2, true, 0);
    set(2, true, 5, true, 1);
    set(3, true, 4, true, 2);
    set(4, true, 5, true, 3);
    set(5, true, 7, true, 2);
    set(6, true, 5, false, -1);
    set(7, true, 8, true, 5);
    set(8, true, 11, true, 7);
    set(9, false, -1, true, 8);
    set(10, true, 11, true, 8);
    set(11, true, 12, true, 8);
    set(12, true, 13, true, 11);
    set(13, false, -1, false, -1);
    set(14, true, 15, false, -1);
    set(15, false, -1, false, -1);
    return t;
}

void ApplyConfigModeLinks(NavTable& table)
{
    table[5] = {{true, 7}, {true, 2}};
    table[6] = {{true, 5}, {false, 5}};
}

void ApplyUpdateModeLinks(NavTable& table)
{
    table[5] = {{false, -1}, {true, 0}};
    table[6] = {{true, 0}, {false, -1}};
}

void GoToPage(PageHost& host, const NavTable& table, int& curPage, int target, bool back)
{
    if (target == 0) {
        host.HidePage(curPage);
        host.ShowStartPage();
        return;
    }
    if (target < 0 || target >= PageCount)
        return;
    host.HidePage(curPage);
    host.ShowPage(target);
    host.ApplyLinks(table[target]);
    const int left = curPage;
    host.LeaveHook(left, back);
    curPage = target;
    host.EntryHook(target, back);
}
