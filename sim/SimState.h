#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One telephone line of the terminal.
struct SimSipLine
{
    bool enabled = false;
    QString number;
    QString authName;
    QString password;
};

// One port forwarding rule.
struct SimForwardRule
{
    QString name;
    QString proto; // "any", "tcp", "udp"
    QString address;
    QString externalStart;
    QString externalEnd;
    QString internalStart;
    QString internalEnd;
};

// The settings a simulated terminal holds. The telnet switch and the firmware are kept here too so
// that the telnet console and the firmware update can act on them.
struct SimState
{
    QString firmware;
    QString lanAddress;
    QString lanMask = QStringLiteral("255.255.255.0");
    bool lanWeb = true;
    bool lanFtp = false;
    bool lanTelnet = false;
    QStringList portRoles = {QStringLiteral("PC"), QStringLiteral("PC"), QStringLiteral("PC"), QStringLiteral("PC")};
    bool iptv = false;
    bool pppoeEnabled = false;
    QString pppoeUser;
    QString pppoePassword;
    bool sipEnabled = false;
    QString sipDomain;
    QList<SimSipLine> sipLines = {SimSipLine(), SimSipLine()};
    bool wifiEnabled = false;
    bool wifiInLan = false;
    QString ssid;
    QString wifiSecurity = QStringLiteral("off"); // "off", "wep", "wpa", "wpa2", "wpa_wpa2"
    QString wifiKey;
    QList<SimForwardRule> forwarding;

    QJsonObject ToJson() const;
};
