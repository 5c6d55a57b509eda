#pragma once

#include "core/configure/choices/PortLayout.h"

#include <QString>
#include <array>

struct TDevice;

// What the summary page shows for the record, rebuilt on every show. Texts of a group that is shown greyed
// keep whatever the fields held before (see the *Filled flags).
struct ConfigSummary
{
    PortLayout layout = PortLayout::Standard;

    // Port labels in the order phone 1, phone 2, LAN 1 to 4.
    std::array<QString, 2> phoneLabels;
    std::array<bool, 2> phoneLabelsVisible{};
    std::array<QString, 4> lanLabels;
    std::array<bool, 4> lanLabelsVisible{};

    std::array<QString, 2> phoneCaptions; // "Phone 0"/"Phone 1", rev.C "Phone 1"/"Phone 2"
    std::array<bool, 2> phoneUsed{};      // picture "used", fields enabled; otherwise fields emptied
    std::array<QString, 2> phoneNumbers;
    std::array<QString, 2> phonePasswords;
    bool domainEnabled = false; // some port shown as used; otherwise emptied
    QString domain;

    bool internetEnabled = false; // login fields filled; otherwise greyed, texts kept
    QString login;
    QString password;

    bool p2pEnabled = false; // the terminal forwards ports (UseP2p); otherwise greyed: nothing is written
    QString torrentPorts;    // min + ".." + max
    QString dcTcpPorts;
    QString dcUdpPorts;

    bool wifiOn = false; // fields filled; otherwise greyed, texts kept
    QString ssid;
    QString securityName;
    QString wifiKey;
};

ConfigSummary BuildConfigSummary(const QString& devType, const TDevice& device);
