#pragma once

#include "core/session/TDevice.h"

#include <QStringList>

// The configuration fields of a record, one "Key=value" each, for comparing whole records.
inline QStringList Fields(const TDevice& d)
{
    QStringList f;
    for (int i = 0; i < 4; ++i)
        f << QStringLiteral("LanRole%1=%2").arg(i + 1).arg(d.LanRole[i]);
    for (int i = 0; i < 2; ++i)
        f << QStringLiteral("PhoneRole%1=%2").arg(i + 1).arg(d.PhoneRole[i])
          << QStringLiteral("PhoneNumber%1=%2").arg(i + 1).arg(d.PhoneNumber[i])
          << QStringLiteral("PhonePass%1=%2").arg(i + 1).arg(d.PhonePass[i]);
    f << QStringLiteral("PppoeLogin=") + d.PppoeLogin << QStringLiteral("PppoePass=") + d.PppoePass
      << QStringLiteral("SipDomain=") + d.SipDomain << QStringLiteral("WifiOn=%1").arg(int(d.WifiOn))
      << QStringLiteral("Ssid=") + d.Ssid << QStringLiteral("WifiSecMode=%1").arg(d.WifiSecMode)
      << QStringLiteral("WifiSecName=") + d.WifiSecName << QStringLiteral("WifiKey=") + d.WifiKey
      << QStringLiteral("Torrent=") + d.TorrentPortMin + u'/' + d.TorrentPortMax
      << QStringLiteral("DcTcp=") + d.DcTcpPortMin + u'/' + d.DcTcpPortMax
      << QStringLiteral("DcUdp=") + d.DcUdpPortMin + u'/' + d.DcUdpPortMax;
    return f;
}
