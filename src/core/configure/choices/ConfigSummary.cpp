#include "core/configure/choices/ConfigSummary.h"

#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/ChoiceRules.h"

ConfigSummary BuildConfigSummary(const QString& devType, const TDevice& d)
{
    ConfigSummary s;
    s.layout = PortLayoutFor(devType);
    s.phoneCaptions = s.layout == PortLayout::KmbRevC
                          ? std::array<QString, 2>{QStringLiteral("Phone 1"), QStringLiteral("Phone 2")}
                          : std::array<QString, 2>{QStringLiteral("Phone 0"), QStringLiteral("Phone 1")};

    for (int port = 0; port < 2; ++port) {
        s.phoneLabelsVisible[port] = d.HasPhone;
        s.phoneUsed[port] = d.HasPhone && d.PhoneRole[port] == 1;
        s.phoneLabels[port] = ChoiceRules::PhoneRoleNames()[s.phoneUsed[port] ? 1 : 0];
        if (s.phoneUsed[port]) {
            s.phoneNumbers[port] = d.PhoneNumber[port];
            s.phonePasswords[port] = d.PhonePass[port];
        }
    }
    s.domainEnabled = s.phoneUsed[0] || s.phoneUsed[1];
    if (s.domainEnabled)
        s.domain = d.SipDomain;

    const QStringList& roles = ChoiceRules::LanRoleNames();
    for (int port = 0; port < 4; ++port) {
        const int role = d.LanRole[port];
        s.lanLabels[port] = role >= 0 && role < roles.size() ? roles[role] : QStringLiteral("---");
        s.lanLabelsVisible[port] = s.layout != PortLayout::Kmb2 || port == 0 || port == 2;
    }
    // Roles the terminal does not take are shown blank rather than as a choice that will not be written.
    const bool kmbRg = devType == DevTypes::KmbRg || devType == DevTypes::KmbRgRevB || devType == DevTypes::KmbRgRevC;
    if (kmbRg && !d.UsePortRoles)
        s.lanLabels.fill(QStringLiteral(" "));
    if (devType == DevTypes::Kmb2)
        s.lanLabels[0] = s.lanLabels[2] = QStringLiteral(" ");

    s.internetEnabled = d.UseInternet;
    if (s.internetEnabled) {
        s.login = d.PppoeLogin;
        s.password = d.PppoePass;
    }

    s.p2pEnabled = d.UseP2p;
    const QString dots = QStringLiteral("..");
    s.torrentPorts = d.TorrentPortMin + dots + d.TorrentPortMax;
    s.dcTcpPorts = d.DcTcpPortMin + dots + d.DcTcpPortMax;
    s.dcUdpPorts = d.DcUdpPortMin + dots + d.DcUdpPortMax;

    s.wifiOn = d.WifiOn;
    if (s.wifiOn) {
        s.ssid = d.Ssid;
        s.securityName = d.WifiSecName;
        s.wifiKey = d.WifiKey;
    }
    return s;
}
