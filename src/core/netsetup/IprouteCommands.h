#pragma once

#include "core/netsetup/AdapterCommands.h"

#include <QHash>

// iproute2 for adapters that NetworkManager does not manage (needs root). The address step replaces
// the adapter's IPv4 addresses and default route; the restore puts back the addresses and gateway
// routes that a snapshot taken before the first change held, or the record's own values without one.
// DNS: where systemd-resolved owns the resolver, per adapter through resolvectl (the restore reverts the
// adapter to what its own manager gave it); elsewhere it is no adapter setting, and the platform rewrites
// the resolver's file itself (SetDns and RestoreDns give no commands then).
class IprouteCommands : public AdapterCommands
{
public:
    struct Route
    {
        QString destination; // "0.0.0.0/0" or "a.b.c.d/p"
        QString gateway;
        int metric = 0;
        bool operator==(const Route&) const = default;
    };
    static constexpr quint32 Forever = 0xffffffffu;
    struct Address
    {
        QString cidr; // "a.b.c.d/p"
        // Remaining lifetimes in seconds of an address a DHCP client handed out: put back with them, it
        // still runs out unless the client renews it, so the client stays in charge.
        quint32 valid = Forever;
        quint32 preferred = Forever;
        bool operator==(const Address&) const = default;
    };
    struct Snapshot
    {
        QList<Address> addresses; // in the kernel's order
        QList<Route> routes;      // routes through a gateway on this adapter
    };

    explicit IprouteCommands(QString program = QStringLiteral("ip"))
        : program_(std::move(program))
    {
    }
    void SetUseResolved(bool use) { resolved_ = use; }
    bool UseResolved() const { return resolved_; }
    QString Name() const override { return QStringLiteral("iproute2"); }
    NetCommandList SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                              const QString& gateway) const override;
    NetCommandList SetDns(const SIfcInfo& adapter, const QString& dns) const override;
    NetCommandList RestoreAddress(const SIfcInfo& saved) const override;
    NetCommandList RestoreDns(const SIfcInfo& saved) const override;

    // Keeps the first snapshot per adapter: a second change must not take the wizard's own settings
    // for the ones to restore.
    void KeepSnapshot(const QString& adapterName, const Snapshot& snapshot);
    bool HasSnapshot(const QString& adapterName) const { return snapshots_.contains(adapterName); }
    Snapshot SnapshotOf(const QString& adapterName) const { return snapshots_.value(adapterName); }
    // Puts a snapshot in place whatever was kept before (a restore from a record left on disk).
    void SetSnapshot(const QString& adapterName, const Snapshot& snapshot) { snapshots_.insert(adapterName, snapshot); }

private:
    NetCommand Ip(const QStringList& arguments) const { return {program_, arguments}; }
    QString program_;
    QHash<QString, Snapshot> snapshots_;
    bool resolved_ = false;
};
