#pragma once

#include "core/netsetup/AdapterConfigurator.h"
#include "core/netsetup/IprouteCommands.h"
#include "core/netsetup/NmcliCommands.h"

#include <QHash>
#include <QSet>
#include <optional>

// Changes an adapter through NetworkManager when it has an active connection on the adapter, else
// through iproute2 and the resolver file (or systemd-resolved). The backend of an adapter is chosen when it is first
// touched and kept for its restore.
class LinuxAdapterConfigurator : public AdapterConfigurator
{
public:
    enum class Backend { Nmcli, Iproute };

    explicit LinuxAdapterConfigurator(QString resolvConf = QStringLiteral("/etc/resolv.conf"));

    Result SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask, const QString& gateway) override;
    Result SetDns(const SIfcInfo& adapter, const QString& dns) override;
    bool ChangesAsAWhole(const SIfcInfo& adapter) override;
    Result SetAddressAndDns(const SIfcInfo& adapter, const QString& ip, const QString& mask, const QString& gateway,
                            const QString& dns) override;
    Result RestoreAddress(const SIfcInfo& saved) override;
    Result RestoreDns(const SIfcInfo& saved) override;
    QString DnsCommandText(const SIfcInfo& adapter, const QString& dns) override;
    QString RestoreDnsCommandText(const SIfcInfo& saved) override;
    RestoreRecord Snapshot(const SIfcInfo& adapter) override;
    // iproute2 and the resolver file need CAP_NET_ADMIN (root); NetworkManager does it for the desktop user.
    QString MissingPermission(const SIfcInfo& adapter) override;
    Result RestoreFrom(const RestoreRecord& record) override;
    QString LastFailure() const override { return failure_; }
    // NetworkManager applies a device modify whole or not at all: one it refused changed nothing.
    bool LastChangeLeftNothing() const override { return refusedWhole_; }

    // The backend of an adapter: chosen (asking NetworkManager) when the adapter is first touched, then kept.
    Backend BackendFor(const QString& adapterName);
    // NetworkManager's way back for an adapter it holds: its stored profile applied again to the running
    // device ("nmcli device reapply"), undoing whatever a change there did; Ok once the link carries the
    // profile's addresses and no other permanent one (on DHCP: a lease too, when one comes in time). The
    // restore of the nmcli backend is this.
    Result ReapplyProfile(const QString& adapterName);
    // How long a change through NetworkManager may take to show on the adapter (real time).
    static constexpr int AddressWaitMs = 3000;
    // How long a restore on DHCP waits for its lease (real time).
    static constexpr int DhcpLeaseWaitMs = 5000;
    void SetAddressWait(int ms) { addressWaitMs_ = ms; }

private:
    // Runs a step's commands and keeps the first failure for LastFailure().
    Result Run(const NetCommandList& commands);
    Result WriteResolver(const QByteArray& bytes);
    // The iproute2 snapshot of the adapter, taken once before its first change.
    void TakeIprouteSnapshot(const SIfcInfo& adapter);
    // After a restore through iproute2: a device NetworkManager took for an outside connection is given back.
    void HandBackToNetworkManager(const QString& adapterName);
    // Ok when the adapter carries the address a change through nmcli gave it (waiting for it to show).
    Result NmcliChangeShows(const QString& adapterName, const QString& ip, const QString& mask);
    // Whether the adapter carries the address, waiting up to the address wait for it to show.
    bool CarriesAddress(const QString& adapterName, const QString& ip, int prefix) const;
    // The file to replace: the target when the resolver file is a link to another one.
    QString ResolverTarget() const;
    QString resolvConf_;
    NmcliCommands nmcli_;
    IprouteCommands iproute_;
    QHash<QString, Backend> backends_;
    QSet<QString> managedUnconnected_; // NetworkManager manages them but has no active connection on them
    std::optional<QByteArray> savedResolver_;
    int addressWaitMs_ = AddressWaitMs;
    QString failure_; // the first failed command of the step in hand, with what it said
    bool refusedWhole_ = false;
};
