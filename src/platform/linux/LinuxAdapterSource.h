#pragma once

#include "core/netsetup/DiscoveredAdapter.h"

// The adapters of a Linux system: kernel interfaces and addresses, gateways from the routing table,
// DNS and DHCP from NetworkManager where it runs, else from the resolver file and the addresses'
// dynamic flag.
class LinuxAdapterSource : public AdapterSource
{
public:
    bool Discover(QList<DiscoveredAdapter>& adapters) override;
};
