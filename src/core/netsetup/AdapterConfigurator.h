#pragma once

#include "core/netsetup/NetCommand.h"
#include "core/netsetup/RestoreRecord.h"
#include "core/session/SIfcInfo.h"

#include <QString>

// Changes and restores one adapter (the platform runs the commands of its backend).
class AdapterConfigurator
{
public:
    using Result = CommandResult;
    virtual ~AdapterConfigurator() = default;
    virtual Result SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                              const QString& gateway) = 0;
    virtual Result SetDns(const SIfcInfo& adapter, const QString& dns) = 0;
    // Whether the backend applies an adapter's settings as a whole, so that each change restarts its
    // addressing (a DHCP lease included): the address and the DNS server then go in one change.
    virtual bool ChangesAsAWhole(const SIfcInfo&) { return false; }
    // The address and the DNS server as one change (asked only where ChangesAsAWhole says so).
    virtual Result SetAddressAndDns(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                                    const QString& gateway, const QString& dns)
    {
        const Result address = SetAddress(adapter, ip, mask, gateway);
        return address != Result::Ok ? address : SetDns(adapter, dns);
    }
    virtual Result RestoreAddress(const SIfcInfo& saved) = 0;
    virtual Result RestoreDns(const SIfcInfo& saved) = 0;
    // The DNS step as text for the log. Not const: the backend of an adapter may be chosen here, when
    // the DNS step is the first to touch it.
    virtual QString DnsCommandText(const SIfcInfo& adapter, const QString& dns) = 0;
    virtual QString RestoreDnsCommandText(const SIfcInfo& saved) = 0;
    // What keeps this process from changing the adapter, in the user's words, naming the way round it;
    // empty when nothing does. Asked before the first change, so no change is left half done.
    virtual QString MissingPermission(const SIfcInfo&) { return QString(); }

    // Everything the restore of the adapter will need, taken before its first change: by default the
    // listed settings alone. The backend adds what it restores beyond them (addresses with their
    // lifetimes, gateway routes, the resolver file).
    virtual RestoreRecord Snapshot(const SIfcInfo& adapter)
    {
        RestoreRecord r;
        r.saved = adapter;
        r.backend = QStringLiteral("settings");
        return r;
    }
    // The command that failed last, with what it said ("ip address add ...: Error: ..."); empty when
    // the backend cannot tell.
    virtual QString LastFailure() const { return QString(); }
    // The last change that failed left the adapter as it was (the backend refused it whole); false when
    // the backend cannot be sure.
    virtual bool LastChangeLeftNothing() const { return false; }
    // Puts the adapter back from a record, one written by this process or by one that ended without
    // its restore. The address step runs even when the DNS step fails, and the other way round.
    virtual Result RestoreFrom(const RestoreRecord& record)
    {
        const Result address = RestoreAddress(record.saved);
        if (address == Result::NotStarted)
            return address;
        const Result dns = RestoreDns(record.saved);
        return address != Result::Ok ? address : dns;
    }
};

// ICMP echo: one request and its answer.
class EchoClient
{
public:
    enum class Echo { Reply, Miss, Error };
    virtual ~EchoClient() = default;
    // Sends one echo request to the host and waits for the answer up to the time-out (program time).
    virtual Echo Send(const QString& host, int timeoutMs) = 0;
    // Why the last Send ended in Error, in the user's words; empty when it cannot tell.
    virtual QString LastError() const { return QString(); }
};
