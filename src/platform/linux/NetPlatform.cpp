#include "platform/NetPlatform.h"

#include "platform/linux/FileRestoreStore.h"
#include "platform/linux/IcmpEchoClient.h"
#include "platform/linux/LinuxAdapterConfigurator.h"
#include "platform/linux/LinuxAdapterSource.h"
#include "platform/RealClock.h"
#include "core/netsetup/MyIpFinder.h"
#include "core/session/Session.h"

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
