#pragma once

#include <QList>
#include <QString>
#include <memory>

// One wired adapter of the PC with the settings it had when it was listed.
struct SIfcInfo
{
    QString AdapterName;   // system name of the adapter
    QString FriendlyName;  // connection name shown to the user
    QString Caption;       // text shown in the list
    QString IpAddress;     // first IPv4 address, "0.0.0.0" when none
    QString IpMask;
    QString Gateway;
    QString Dns;
    bool Selected = false;
    bool DhcpEnabled = false;
};

using AdapterListType = QList<std::shared_ptr<SIfcInfo>>;
