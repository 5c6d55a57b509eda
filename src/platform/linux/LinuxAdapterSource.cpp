#include "platform/linux/LinuxAdapterSource.h"

#include "platform/linux/LinuxNetInfo.h"
#include "platform/linux/NmcliQuery.h"
#include "core/netsetup/ResolvConf.h"

#include <QFile>

bool LinuxAdapterSource::Discover(QList<DiscoveredAdapter>& adapters)
{
    adapters.clear();
    QList<LinuxNetInfo::Address> addresses;
    if (!LinuxNetInfo::Addresses(addresses))
        return false;
    const bool nm = NmcliQuery::Running();
    QString resolverDns;
    if (QFile f(QStringLiteral("/etc/resolv.conf")); f.open(QIODevice::ReadOnly))
        resolverDns = ResolvConf::FirstNameserver(QString::fromLocal8Bit(f.readAll()));

    for (const auto& i : LinuxNetInfo::Interfaces()) {
        DiscoveredAdapter a;
        a.Index = quint32(i.ifindex);
        a.SystemName = i.name;
        a.Description = i.name;
        a.Ethernet = i.ethernet;
        for (const auto& address : addresses) {
            if (address.ifindex != i.ifindex)
                continue;
            if (a.Addresses.isEmpty()) {
                a.IpAddress = address.address;
                a.IpMask = LinuxNetInfo::MaskOfPrefix(address.prefix);
                a.DhcpEnabled = address.dynamic;
            }
            a.Addresses << address.address + QLatin1Char('/') + QString::number(address.prefix);
        }
        for (const auto& route : LinuxNetInfo::GatewayRoutes(i.name)) {
            if (route.destination == QStringLiteral("0.0.0.0/0")) {
                a.Gateway = route.gateway;
                break;
            }
        }
        NmcliQuery::Device device;
        if (i.ethernet && nm && NmcliQuery::Manages(i.name) && NmcliQuery::DeviceInfo(i.name, device)) {
            a.DhcpEnabled = device.dhcp;
            a.DhcpServer = device.dhcpServer;
            a.ConnectionName = device.connection;
            a.Dns = device.dns;
            // The connection's name is what the user knows; the device stays the system name.
            if (!device.connection.isEmpty())
                a.Description = device.connection + QStringLiteral(" (") + i.name + QLatin1Char(')');
        } else if (a.IpAddress != QStringLiteral("0.0.0.0")) {
            // Without a network manager the resolver's server serves every adapter that has an address.
            a.ConnectionName = i.name;
            a.Dns = resolverDns;
        }
        adapters << a;
    }
    return true;
}
