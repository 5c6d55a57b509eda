#include "core/netsetup/IprouteCommands.h"

NetCommandList IprouteCommands::SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                                           const QString& gateway) const
{
    const QString& dev = adapter.AdapterName;
    NetCommandList list{
        Ip({QStringLiteral("-4"), QStringLiteral("address"), QStringLiteral("flush"), QStringLiteral("dev"), dev}),
        Ip({QStringLiteral("address"), QStringLiteral("add"), QStringLiteral("%1/%2").arg(ip).arg(PrefixLength(mask)),
            QStringLiteral("dev"), dev}),
        Ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), dev, QStringLiteral("up")}),
    };
    if (!NoGateway(gateway))
        // Appended, never put in place of a route: "replace" would take the default route of another
        // adapter with the same metric away, and nothing would give it back.
        list << Ip({QStringLiteral("route"), QStringLiteral("append"), QStringLiteral("default"), QStringLiteral("via"),
                    gateway, QStringLiteral("dev"), dev, QStringLiteral("metric"), QStringLiteral("1")});
    return list;
}

NetCommandList IprouteCommands::RestoreAddress(const SIfcInfo& saved) const
{
    const QString& dev = saved.AdapterName;
    Snapshot snapshot;
    if (const auto it = snapshots_.constFind(dev); it != snapshots_.constEnd()) {
        snapshot = *it;
    } else {
        // Without a snapshot the record can give back one address and one default route at most;
        // its metric was not recorded, so 0 is used.
        if (!NoAddress(saved.IpAddress))
            snapshot.addresses << Address{QStringLiteral("%1/%2").arg(saved.IpAddress).arg(PrefixLength(saved.IpMask))};
        if (!NoGateway(saved.Gateway))
            snapshot.routes << Route{QStringLiteral("0.0.0.0/0"), saved.Gateway, 0};
    }
    NetCommandList list{
        Ip({QStringLiteral("-4"), QStringLiteral("address"), QStringLiteral("flush"), QStringLiteral("dev"), dev})};
    for (const Address& address : snapshot.addresses) {
        QStringList args{QStringLiteral("address"), QStringLiteral("add"), address.cidr, QStringLiteral("dev"), dev};
        // Lifetimes are passed only for an address that expires; one with unlimited validity is
        // added without them, which ip treats as permanent.
        if (address.valid != Forever)
            args << QStringLiteral("valid_lft") << QString::number(address.valid) << QStringLiteral("preferred_lft")
                 << (address.preferred == Forever ? QStringLiteral("forever") : QString::number(address.preferred));
        list << Ip(args);
    }
    for (const Route& route : snapshot.routes) {
        const QString destination =
            route.destination == QStringLiteral("0.0.0.0/0") ? QStringLiteral("default") : route.destination;
        // The flush above took this adapter's own routes with its addresses; others' routes stay untouched.
        list << Ip({QStringLiteral("route"), QStringLiteral("append"), destination, QStringLiteral("via"),
                    route.gateway, QStringLiteral("dev"), dev, QStringLiteral("metric"),
                    QString::number(route.metric)});
    }
    return list;
}

void IprouteCommands::KeepSnapshot(const QString& adapterName, const Snapshot& snapshot)
{
    if (!snapshots_.contains(adapterName))
        snapshots_.insert(adapterName, snapshot);
}

NetCommandList IprouteCommands::SetDns(const SIfcInfo& adapter, const QString& dns) const
{
    if (!resolved_)
        return {};
    // An empty server means no own setting, so the link goes back to what its manager configured.
    if (dns.isEmpty())
        return RestoreDns(adapter);
    return {{QStringLiteral("resolvectl"), {QStringLiteral("dns"), adapter.AdapterName, dns}}};
}

NetCommandList IprouteCommands::RestoreDns(const SIfcInfo& saved) const
{
    if (!resolved_)
        return {};
    return {{QStringLiteral("resolvectl"), {QStringLiteral("revert"), saved.AdapterName}}};
}
