#include "core/netsetup/WiredLinkRules.h"

WiredLinkRules::Verdict WiredLinkRules::Judge(const LinkFacts& link)
{
    constexpr int ArpEthernet = 1;
    if (link.arpType != ArpEthernet)
        return Verdict::NotEthernet;
    if (link.wireless || link.devType == QStringLiteral("wlan") || link.devType == QStringLiteral("wwan"))
        return Verdict::Wireless;
    if (link.enslaved)
        return Verdict::Enslaved;
    if (link.kind == QStringLiteral("veth"))
        return Verdict::VirtualCable;
    // A kind is what a virtual link is made as; hardware has none. A bridge or VLAN made by other means
    // still says so in its device type, and a tap device has its own flags.
    if (!link.kind.isEmpty() || !link.devType.isEmpty() || link.tunTap)
        return Verdict::Virtual;
    return link.busDevice ? Verdict::Wired : Verdict::Virtual;
}
