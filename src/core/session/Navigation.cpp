#include "core/session/Navigation.h"

NavTable DefaultNavTable()
{
    // Entries not set below, such as the start page's, keep disabled links without a target.
    NavTable t{};
    auto set = [&t](int page, bool ne, int nt, bool be, int bt) { t[page] = {{ne, nt}, {be, bt}}; };
    using namespace Pages;
    set(ResetAdvice, true, AdapterOffer, true, Start);
    set(AdapterOffer, true, Identification, true, ResetAdvice);
    set(Adapters, true, AdapterChange, true, AdapterOffer);
    set(AdapterChange, true, Identification, true, Adapters);
    set(Identification, true, PortRoles, true, AdapterOffer);
    set(Update, true, Identification, false, None);
    set(PortRoles, true, Internet, true, Identification);
    set(Internet, true, P2p, true, PortRoles);
    set(Telephony, false, None, true, Internet);
    set(Wifi, true, P2p, true, Internet);
    set(P2p, true, Summary, true, Internet);
    set(Summary, true, Upload, true, P2p);
    set(Upload, false, None, false, None);
    set(Report, true, Farewell, false, None);
    set(Farewell, false, None, false, None);
    return t;
}

void ApplyConfigModeLinks(NavTable& table)
{
    using namespace Pages;
    table[Identification] = {{true, PortRoles}, {true, AdapterOffer}};
    // Back keeps a target while disabled, so the button is greyed, not hidden.
    table[Update] = {{true, Identification}, {false, Identification}};
}

void ApplyUpdateModeLinks(NavTable& table)
{
    using namespace Pages;
    table[Identification] = {{false, None}, {true, Start}};
    table[Update] = {{true, Start}, {false, None}};
}

void GoToPage(PageHost& host, const NavTable& table, int& curPage, int target, bool back)
{
    // No hook runs here and curPage keeps the page just left.
    if (target == Pages::Start) {
        host.HidePage(curPage);
        host.ShowStartPage();
        return;
    }
    // This also drops None, the target of a hidden button.
    if (target < 0 || target >= PageCount)
        return;
    host.HidePage(curPage);
    host.ShowPage(target);
    host.ApplyLinks(table[target]);
    // The leave hook still sees the old curPage and the entry hook the new one. Links are applied
    // before both, so button changes made in a hook are not overwritten.
    const int left = curPage;
    host.LeaveHook(left, back);
    curPage = target;
    host.EntryHook(target, back);
}
