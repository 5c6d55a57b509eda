#pragma once

#include <QString>
#include <QStringList>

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
    // What NetworkManager answers this user for the right to change the network ("network-control"):
    // "yes", "auth" (a polkit agent of the desktop session will ask), "no", "unknown"; empty when it gave
    // no answer.
    static QString NetworkControl();
    // The IPv4 settings of the stored profile of the device's active connection: its method ("auto",
    // "manual", ...) and its own addresses "a.b.c.d/p". False when the device has no active connection.
    struct Profile
    {
        QString method;
        QStringList addresses;
    };
    static bool ActiveProfile(const QString& device, Profile& profile);
    // The device is connected to a connection NetworkManager made up from settings put on it by others
    // ("connected (externally)").
    static bool External(const QString& device);
    // The device's state number: 10 unmanaged, 20 unavailable, 30 disconnected, 40 to 90 on the way,
    // 100 connected; 0 when nmcli gave no state.
    static int State(const QString& device);
};
