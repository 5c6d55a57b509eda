/*
 * Turns the terminal's settings into one JSON object, with PPPoE, SIP and Wi-Fi as nested objects
 * and the telephone lines and forwarding rules as arrays. It only reads the state, and passwords
 * and keys are written in plain text.
 */
#include "SimState.h"

#include <QJsonArray>

// SimTerminal::State() compares two of these objects to report unsaved changes. A setting added to
// SimState but not inserted here would be absent from the report, and a staged change to it would
// go unnoticed.
QJsonObject SimState::ToJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("firmware"), firmware);
    o.insert(QStringLiteral("lan_address"), lanAddress);
    o.insert(QStringLiteral("lan_mask"), lanMask);
    o.insert(QStringLiteral("lan_web"), lanWeb);
    o.insert(QStringLiteral("lan_ftp"), lanFtp);
    o.insert(QStringLiteral("lan_telnet"), lanTelnet);
    o.insert(QStringLiteral("port_roles"), QJsonArray::fromStringList(portRoles));
    o.insert(QStringLiteral("iptv"), iptv);
    QJsonObject pppoe;
    pppoe.insert(QStringLiteral("enabled"), pppoeEnabled);
    pppoe.insert(QStringLiteral("username"), pppoeUser);
    pppoe.insert(QStringLiteral("password"), pppoePassword);
    o.insert(QStringLiteral("pppoe"), pppoe);
    QJsonObject sip;
    sip.insert(QStringLiteral("enabled"), sipEnabled);
    sip.insert(QStringLiteral("domain"), sipDomain);
    QJsonArray lines;
    // Array order follows the list, so a line is identified by its position alone; the default
    // state gives two entries.
    for (const auto& line : sipLines) {
        QJsonObject l;
        l.insert(QStringLiteral("enabled"), line.enabled);
        l.insert(QStringLiteral("number"), line.number);
        l.insert(QStringLiteral("auth_name"), line.authName);
        l.insert(QStringLiteral("password"), line.password);
        lines.append(l);
    }
    sip.insert(QStringLiteral("lines"), lines);
    o.insert(QStringLiteral("sip"), sip);
    QJsonObject wifi;
    wifi.insert(QStringLiteral("enabled"), wifiEnabled);
    wifi.insert(QStringLiteral("in_lan"), wifiInLan);
    wifi.insert(QStringLiteral("ssid"), ssid);
    wifi.insert(QStringLiteral("security"), wifiSecurity);
    wifi.insert(QStringLiteral("key"), wifiKey);
    o.insert(QStringLiteral("wifi"), wifi);
    QJsonArray rules;
    for (const auto& r : forwarding) {
        QJsonObject rule;
        rule.insert(QStringLiteral("name"), r.name);
        rule.insert(QStringLiteral("proto"), r.proto);
        rule.insert(QStringLiteral("address"), r.address);
        // The port bounds are strings in the state and stay JSON strings, so an empty bound
        // appears as "" and not as 0.
        rule.insert(QStringLiteral("external_start"), r.externalStart);
        rule.insert(QStringLiteral("external_end"), r.externalEnd);
        rule.insert(QStringLiteral("internal_start"), r.internalStart);
        rule.insert(QStringLiteral("internal_end"), r.internalEnd);
        rules.append(rule);
    }
    o.insert(QStringLiteral("forwarding"), rules);
    return o;
}
