#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The terminal record: identification results, usage flags, the KMA firmware found and the
// configuration choices. Created zeroed by the first identification, kept for the program run.
struct TDevice
{
    QString Name;
    bool HasPhone = false;
    int32_t PhonePorts = 0;
    bool WifiOn = false;
    bool HasWifi = false;
    bool UseInternet = false;
    bool UseP2p = false;
    bool UsePortRoles = false;
    int32_t FwMajor = 0;
    int32_t FwMinor = 0;
    // The firmware version whole, as the terminal's page gave it: the one text the pages, the update and
    // kmctl show for it.
    QString FwVersion;
    std::array<int32_t, 2> PhoneRole{};
    std::array<int32_t, 4> LanRole{};
    QString PppoeLogin;
    QString PppoePass;
    std::array<QString, 2> PhoneNumber;
    std::array<QString, 2> PhonePass;
    QString SipDomain;
    QString Ssid;
    int32_t WifiSecMode = 0;
    QString WifiSecName;
    QString WifiKey;
    QString TorrentPortMin;
    QString TorrentPortMax;
    QString DcTcpPortMin;
    QString DcTcpPortMax;
    QString DcUdpPortMin;
    QString DcUdpPortMax;
    bool ResetToDefaults = false;
};
