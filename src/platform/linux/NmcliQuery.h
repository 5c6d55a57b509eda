#pragma once

#include <QString>

// Read-only questions to NetworkManager through nmcli (never a change).
class NmcliQuery
{
public:
    struct Device
    {
        QString connection; // name of the active connection, empty when none
        QString dns;        // first IPv4 DNS server
        bool dhcp = false;  // IPv4 method auto
        QString dhcpServer;
    };

    // NetworkManager is installed and running.
    static bool Running();
    // NetworkManager manages the device (its state is not "unmanaged").
    static bool Manages(const QString& device);
    static bool DeviceInfo(const QString& device, Device& info);
    static QString Program() { return QStringLiteral("nmcli"); }
    // The device's state number: 10 unmanaged, 20 unavailable, 30 disconnected, 40 to 90 on the way,
    // 100 connected; 0 when nmcli gave no state.
    static int State(const QString& device);
};
