#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One network adapter as the system reports it, before the page's rules pick and name it.
struct DiscoveredAdapter
{
    quint32 Index = 0;     // the system's index of the adapter
    QString SystemName;    // the system's own name (GUID text on Windows, interface name on Linux)
    QString Description;   // the adapter's description; may be empty
    bool Ethernet = false; // wired Ethernet (not wireless, not loopback)
    QString IpAddress = QStringLiteral("0.0.0.0");
    QString IpMask = QStringLiteral("0.0.0.0");
    QString Gateway; // first default gateway, empty when none
    bool DhcpEnabled = false;
    QString DhcpServer;     // when known
    QString ConnectionName; // the connection name the user sees; empty when unknown
    QString Dns;            // first IPv4 DNS server, empty when none
    QStringList Addresses;  // every IPv4 address it holds, "a.b.c.d/p"; empty when the source lists the first only
};

// Where the adapter list comes from: the system, or a fixed list in tests.
class AdapterSource
{
public:
    virtual ~AdapterSource() = default;
    // The adapters in the system's order; false when the system could not be asked.
    virtual bool Discover(QList<DiscoveredAdapter>& adapters) = 0;
};
