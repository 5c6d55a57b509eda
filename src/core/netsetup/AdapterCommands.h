#pragma once

#include "core/netsetup/NetCommand.h"
#include "core/session/SIfcInfo.h"

#include <QString>

// The command lines of one way of changing an adapter. Each step is a list of commands run in order;
// the step failed when one of them failed.
class AdapterCommands
{
public:
    virtual ~AdapterCommands() = default;
    virtual QString Name() const = 0;
    virtual NetCommandList SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                                      const QString& gateway) const = 0;
    virtual NetCommandList SetDns(const SIfcInfo& adapter, const QString& dns) const = 0;
    // Put back what the record saved: an adapter on DHCP goes back to DHCP; an empty DNS stays empty.
    virtual NetCommandList RestoreAddress(const SIfcInfo& saved) const = 0;
    virtual NetCommandList RestoreDns(const SIfcInfo& saved) const = 0;

    // Prefix length of a dotted mask (the number of one bits).
    static int PrefixLength(const QString& mask);
    // True for an empty gateway or "0.0.0.0".
    static bool NoGateway(const QString& gateway);
    // True for an adapter record without an address.
    static bool NoAddress(const QString& ip);
};
