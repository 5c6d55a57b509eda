#pragma once

#include "netsetup/NetCommand.h"
#include "netsetup/SIfcInfo.h"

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
    virtual Result RestoreAddress(const SIfcInfo& saved) = 0;
    virtual Result RestoreDns(const SIfcInfo& saved) = 0;
    // The DNS step as text for the log. Not const: the backend of an adapter may be chosen here, when
    // the DNS step is the first to touch it.
    virtual QString DnsCommandText(const SIfcInfo& adapter, const QString& dns) = 0;
    virtual QString RestoreDnsCommandText(const SIfcInfo& saved) = 0;
};

// ICMP echo: one request and its answer.
class EchoClient
{
public:
    enum class Echo { Reply, Miss, Error };
    virtual ~EchoClient() = default;
    // Sends one echo request to the host and waits for the answer up to the time-out (program time).
    virtual Echo Send(const QString& host, int timeoutMs) = 0;
};
