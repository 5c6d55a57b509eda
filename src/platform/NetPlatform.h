#pragma once

#include "core/netsetup/AdapterConfigurator.h"
#include "core/netsetup/DiscoveredAdapter.h"

#include <QStringList>
#include <memory>

struct Session;

// The system's side of the PC network setup, chosen for the system the program runs on.
class NetPlatform
{
public:
    static std::unique_ptr<AdapterSource> CreateAdapterSource();
    // Changes adapters through the backend that fits each one, chosen when it is first touched.
    static std::unique_ptr<AdapterConfigurator> CreateConfigurator();
    static std::unique_ptr<EchoClient> CreateEchoClient();
    // Where the settings to restore are kept from before an adapter's first change until its restore.
    static std::unique_ptr<RestoreStore> CreateRestoreStore();
    // RefreshMyIp over the system's Ethernet adapters.
    static void RefreshMyIp(Session& session);
};
