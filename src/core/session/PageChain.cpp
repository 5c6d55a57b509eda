#include "session/PageChain.h"

#include "session/Pages.h"
#include "session/TDevice.h"
#include "session/TerminalType.h"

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
