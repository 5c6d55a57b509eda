#pragma once

#include "core/netsetup/IprouteCommands.h"
#include "core/netsetup/WiredLinkRules.h"

#include <QHash>
#include <QList>
#include <QString>

// What the Linux kernel says about the interfaces: IPv4 addresses from netlink, gateways from
// /proc/net/route, the kind of link from sysfs.
class LinuxNetInfo
{
public:
    struct Address
    {
        int ifindex = 0;
        QString address;
        int prefix = 0;
        bool dynamic = false;        // not permanent: handed out by a DHCP client
        quint32 valid = 0xffffffffu; // remaining lifetimes in seconds
        quint32 preferred = 0xffffffffu;
    };
    struct Interface
    {
        int ifindex = 0;
        QString name;
        LinkFacts facts;
        bool ethernet = false; // a wired adapter: physical Ethernet or a veth cable
    };

    // Interfaces by ifindex (the system's order). The kinds of virtual links come from netlink unless
    // given (tests pass their own, by interface name).
    static QList<Interface> Interfaces(const QString& sysClassNet = QStringLiteral("/sys/class/net"),
                                       const QHash<QString, QString>* kinds = nullptr);
    // The kind of every virtual link by name ("veth", "bridge", ...), from netlink.
    static QHash<QString, QString> LinkKinds();
    // IPv4 addresses in the kernel's order; false when netlink could not be asked.
    static bool Addresses(QList<Address>& out);
    // Routes through a gateway on the interface, from /proc/net/route.
    static QList<IprouteCommands::Route> GatewayRoutes(const QString& name,
                                                       const QString& routeFile = QStringLiteral("/proc/net/route"));
    static QString MaskOfPrefix(int prefix);
};
