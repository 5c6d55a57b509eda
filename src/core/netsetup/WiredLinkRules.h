#pragma once

#include <QString>

// What the kernel tells about one network link: enough to tell a wired adapter, which a terminal can
// be cabled to, from loopback, wireless and the many virtual links a system carries.
struct LinkFacts
{
    int arpType = 0;        // hardware type: 1 Ethernet, 772 loopback, 65534 none (tun)
    QString kind;           // the virtual link's kind ("veth", "bridge", "ifb", "dummy"...); empty for hardware
    QString devType;        // the device type the link announces ("wlan", "bridge", "bond", "vlan"...); often empty
    bool busDevice = false; // the link sits on a bus device (PCI, USB, virtio): hardware
    bool wireless = false;  // the link has wireless extensions or a WiFi radio
    bool enslaved = false;  // the link is a port of a bridge or a member of a bond
    bool tunTap = false;    // a tun or tap device
};

// Which links the adapter page and kmctl list: physical Ethernet adapters and veth virtual cables.
class WiredLinkRules
{
public:
    enum class Verdict {
        Wired,        // a physical Ethernet adapter
        VirtualCable, // one end of a veth pair
        NotEthernet,  // loopback, tun, other hardware types
        Wireless,
        Enslaved,     // its own address does not count: the bridge or bond it belongs to carries it
        Virtual,      // ifb, dummy, bridge, bond, VLAN, macvlan, tap and the like
    };

    static Verdict Judge(const LinkFacts& link);
    static bool Listed(Verdict verdict) { return verdict == Verdict::Wired || verdict == Verdict::VirtualCable; }
    static bool Listed(const LinkFacts& link) { return Listed(Judge(link)); }
};
