#pragma once

#include "core/configure/writers/SaveConfigHandler_KmbRg.h"

#include <QStringList>
#include <array>
#include <cstdint>

// KMA-RG:rev.B, and the base of the KMB writers of firmware 2.8, which share its web interface: port
// groups on pmap.cgi, the PPPoE account on pppoeusr.cmd under parameter names with a per-terminal
// suffix, SIP lines with authentication names; every setting carries a fresh session key. Port
// forwarding and WiFi come from the KMB-RG writer.
class SaveConfigHandler_KmaRg_RevB : public SaveConfigHandler_KmbRg
{
public:
    using SaveConfigHandler_KmbRg::SaveConfigHandler_KmbRg;

    void saveConfig() override;
    void savePortConfig() override;
    void saveInternetConfig() override;
    void savePhoneConfig() override;
    QString ClassName() const override { return QStringLiteral("SaveConfigHandler_KmaRg_RevB"); }

    // The suffix of the PPPoE parameter names on the terminal's PPPoE page: the text between
    // "'pppUsername_" and the next "'" within 15 characters, on the first line holding the marker;
    // "0" when there is none.
    static QString ParameterSuffix(const QStringList& lines);
    // The port group of a LAN role: PC "0", STB "1", VoIP "3".
    static QString PortGroup(int role);
    // lanGroupCfgList of the port roles and the WiFi switch.
    static QString LanGroups(const std::array<int32_t, 4>& roles, bool wifiOn);
};
