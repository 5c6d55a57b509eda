#pragma once

#include "core/session/SIfcInfo.h"

struct TerminalAddresses;

// What the change of page 4 has to do for an adapter: the saved settings compared as texts with the
// ones the start page prepared.
struct AdapterChangePlan
{
    int differences = 0;     // address, mask and gateway (the terminal) that differ: 0 to 3
    bool setAddress = false; // at least one of them differs
    bool setDns = false;     // the address is set, or the DNS server differs

    static AdapterChangePlan For(const SIfcInfo& adapter, const TerminalAddresses& session);
};
