#include "core/netsetup/NetshCommands.h"

#include "core/netsetup/AdapterListLogic.h"

NetshCommands::NetshCommands(const QString& windowsFolder)
    : program_(windowsFolder + QStringLiteral("\\System32\\netsh.exe"))
{
}

NetCommand NetshCommands::Netsh(const QStringList& arguments) const
{
    return {program_, QStringList{QStringLiteral("interface"), QStringLiteral("ip"), QStringLiteral("set")} + arguments,
            NetCommand::Quoting::Windows};
}

NetCommandList NetshCommands::SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                                         const QString& gateway) const
{
    QStringList args{QStringLiteral("address"), AdapterListLogic::CommandName(adapter), QStringLiteral("static"), ip,
                     mask};
    // The 1 is the gateway's metric and is valid only after a gateway, so both are left out
    // together.
    if (!NoGateway(gateway))
        args << gateway << QStringLiteral("1");
    return {Netsh(args)};
}

NetCommandList NetshCommands::SetDns(const SIfcInfo& adapter, const QString& dns) const
{
    // The word none clears the server list; an empty argument would not.
    return {Netsh({QStringLiteral("dns"), AdapterListLogic::CommandName(adapter), QStringLiteral("static"),
                   dns.isEmpty() ? QStringLiteral("none") : dns})};
}

NetCommandList NetshCommands::RestoreAddress(const SIfcInfo& saved) const
{
    if (saved.DhcpEnabled)
        return {Netsh({QStringLiteral("address"), AdapterListLogic::CommandName(saved), QStringLiteral("dhcp")})};
    return SetAddress(saved, saved.IpAddress, saved.IpMask, saved.Gateway);
}

NetCommandList NetshCommands::RestoreDns(const SIfcInfo& saved) const
{
    if (saved.DhcpEnabled)
        return {Netsh({QStringLiteral("dns"), AdapterListLogic::CommandName(saved), QStringLiteral("dhcp")})};
    return SetDns(saved, saved.Dns);
}
