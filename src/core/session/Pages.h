#pragma once

// The pages of the wizard, named once: the navigation table, the pages, the probes and kmctl use these
// names. The numbers are the pages' places in the window (FMainPage1, FPage01 ... FPage15).
namespace Pages {
enum Page : int {
    None = -1,         // a link without a target: its button is hidden
    Start = 0,         // terminal type, addresses, the two modes
    ResetAdvice = 1,   // reset to factory settings
    AdapterOffer = 2,  // the offer to set up the PC's adapter
    Adapters = 3,      // the PC's wired adapters
    AdapterChange = 4, // the change and the reachability check
    Identification = 5,
    Update = 6,
    PortRoles = 7,
    Internet = 8,
    Telephony = 9,
    Wifi = 10,
    P2p = 11,
    Summary = 12,
    Upload = 13,
    Report = 14,
    Farewell = 15,
    Count = 16
};
} // namespace Pages
