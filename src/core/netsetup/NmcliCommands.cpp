#include "core/netsetup/NmcliCommands.h"

NetCommand NmcliCommands::Modify(const SIfcInfo& adapter, const QStringList& settings) const
{
    // The device name is the kernel's own; it stands where nmcli expects a name, never among options.
    return {program_, QStringList{QStringLiteral("device"), QStringLiteral("modify"), adapter.AdapterName} + settings};
}

QStringList NmcliCommands::AddressSettings(const QString& ip, const QString& mask, const QString& gateway)
{
    return {QStringLiteral("ipv4.method"),    QStringLiteral("manual"),
            QStringLiteral("ipv4.addresses"), QStringLiteral("%1/%2").arg(ip).arg(PrefixLength(mask)),
            QStringLiteral("ipv4.gateway"),   NoGateway(gateway) ? QString() : gateway};
}

NetCommandList NmcliCommands::SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                                         const QString& gateway) const
{
    return {Modify(adapter, AddressSettings(ip, mask, gateway))};
}

NetCommandList NmcliCommands::SetAddressAndDns(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                                               const QString& gateway, const QString& dns) const
{
    return {Modify(adapter, AddressSettings(ip, mask, gateway) + QStringList{QStringLiteral("ipv4.dns"), dns})};
}

NetCommandList NmcliCommands::SetDns(const SIfcInfo& adapter, const QString& dns) const
{
    return {Modify(adapter, {QStringLiteral("ipv4.dns"), dns})};
}

NetCommandList NmcliCommands::Reapply(const QString& adapterName) const
{
    return {{program_, {QStringLiteral("device"), QStringLiteral("reapply"), adapterName}}};
}

NetCommandList NmcliCommands::RestoreAddress(const SIfcInfo& saved) const
{
    // The daemon still holds the profile the change left alone: applied again, it brings back every address,
    // route and DNS server it names, and DHCP as it was, which the few listed settings could not.
    return Reapply(saved.AdapterName);
}

NetCommandList NmcliCommands::RestoreDns(const SIfcInfo&) const
{
    // Put back with the address: a second reapply would restart the link (and a DHCP lease) once more.
    return {};
}
