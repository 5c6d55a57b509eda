#include "core/session/PageChain.h"

#include "core/session/Pages.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"

QList<int> ConfigurationChain(const TDevice& d)
{
    using namespace Pages;
    QList<int> chain{PortRoles};
    if (d.UseInternet)
        chain << Internet;
    if (d.HasPhone)
        chain << Telephony;
    if (d.HasWifi)
        chain << Wifi;
    chain << (d.UseP2p ? P2p : Summary);
    return chain;
}

QList<int> ConfigurationWalk(const TDevice& device, const QString& devType)
{
    using namespace Pages;
    QList<int> walk = ConfigurationChain(device);
    if (devType == DevTypes::Kmb2) {
        walk.removeAll(Telephony);
        walk.removeAll(Wifi);
    }
    if (walk.last() == P2p)
        walk << Summary;
    return walk;
}
