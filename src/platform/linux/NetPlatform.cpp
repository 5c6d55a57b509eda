/*
 * Picks the Linux classes behind the platform-neutral interfaces; each factory hands the caller
 * sole ownership of a fresh object. The one step with logic collects the addresses of Ethernet
 * adapters for MyIpFinder.
 */
#include "NetPlatform.h"

#include "FileRestoreStore.h"
#include "IcmpEchoClient.h"
#include "LinuxAdapterConfigurator.h"
#include "LinuxAdapterSource.h"
#include "RealClock.h"
#include "netsetup/MyIpFinder.h"
#include "session/Session.h"

std::unique_ptr<AdapterSource> NetPlatform::CreateAdapterSource()
{
    return std::make_unique<LinuxAdapterSource>();
}

std::unique_ptr<AdapterConfigurator> NetPlatform::CreateConfigurator()
{
    return std::make_unique<LinuxAdapterConfigurator>();
}

std::unique_ptr<EchoClient> NetPlatform::CreateEchoClient()
{
    return std::make_unique<IcmpEchoClient>(ProgramClock());
}

std::unique_ptr<RestoreStore> NetPlatform::CreateRestoreStore()
{
    return std::make_unique<FileRestoreStore>();
}

void NetPlatform::RefreshMyIp(Session& session)
{
    QList<DiscoveredAdapter> adapters;
    const bool queried = LinuxAdapterSource().Discover(adapters);
    QStringList addresses;
    for (const auto& a : adapters)
        if (a.Ethernet)
            addresses << a.IpAddress;
    // A failed discovery goes on as false with code 1, so it differs from a machine without wired
    // adapters, which gives true and 0.
    MyIpFinder::RefreshMyIp(session, addresses, queried, queried ? 0 : 1);
}
