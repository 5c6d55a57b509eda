/*
 * Builds nmcli commands that set the IPv4 properties of a device, one command per step. Method,
 * addresses and gateway go into a single modify call, so NetworkManager is not given a
 * half-changed combination. The restore picks automatic, disabled or manual from the saved record,
 * and the manual case reuses SetAddress.
 */
#include "netsetup/NmcliCommands.h"

NetCommand NmcliCommands::Modify(const SIfcInfo& adapter, const QStringList& settings) const
{
    // The device name is the kernel's own; it stands where nmcli expects a name, never among options.
    return {program_, QStringList{QStringLiteral("device"), QStringLiteral("modify"), adapter.AdapterName} + settings};
}

NetCommandList NmcliCommands::SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                                         const QString& gateway) const
{
    // An empty gateway value is passed on purpose: it clears the property, where leaving it out
    // would keep the former gateway.
    return {Modify(adapter, {QStringLiteral("ipv4.method"), QStringLiteral("manual"), QStringLiteral("ipv4.addresses"),
                             QStringLiteral("%1/%2").arg(ip).arg(PrefixLength(mask)), QStringLiteral("ipv4.gateway"),
                             NoGateway(gateway) ? QString() : gateway})};
}

NetCommandList NmcliCommands::SetDns(const SIfcInfo& adapter, const QString& dns) const
{
    return {Modify(adapter, {QStringLiteral("ipv4.dns"), dns})};
}

NetCommandList NmcliCommands::RestoreAddress(const SIfcInfo& saved) const
{
    // The static address and gateway are cleared too, or they would stay beside what DHCP
    // supplies.
    if (saved.DhcpEnabled)
        return {Modify(saved, {QStringLiteral("ipv4.method"), QStringLiteral("auto"), QStringLiteral("ipv4.addresses"),
                               QString(), QStringLiteral("ipv4.gateway"), QString()})};
    // The manual method needs at least one address, so an adapter that had none is set to
    // disabled.
    if (NoAddress(saved.IpAddress))
        return {
            Modify(saved, {QStringLiteral("ipv4.method"), QStringLiteral("disabled"), QStringLiteral("ipv4.addresses"),
                           QString(), QStringLiteral("ipv4.gateway"), QString()})};
    return SetAddress(saved, saved.IpAddress, saved.IpMask, saved.Gateway);
}

NetCommandList NmcliCommands::RestoreDns(const SIfcInfo& saved) const
{
    // A DNS server that came from DHCP (or none at all) is not made static.
    return SetDns(saved, saved.DhcpEnabled ? QString() : saved.Dns);
}
