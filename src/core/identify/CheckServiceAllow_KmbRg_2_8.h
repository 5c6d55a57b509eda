#pragma once

#include "core/identify/CheckServiceAllow.h"

#include <QStringList>
#include <optional>

// Firmware 2.8 and later: main.html publishes the account's permissions as flags.
class CheckServiceAllow_KmbRg_2_8 : public CheckServiceAllow
{
public:
    using CheckServiceAllow::CheckServiceAllow;

    // Internet, telephony and WiFi from the slots, port roles off; P2P from the port-mapping flag, asked
    // last so a terminal whose account may map ports gets the P2P page.
    void Check() override;
    bool IsPppoeAllowed() override { return FlagSet(QStringLiteral("isPPPOEForUserAllowed")); }
    bool IsVoiceAllowed() override { return FlagSet(QStringLiteral("isVoiceForUserAllowed")); }
    bool IsPortMappingAllowed() override { return FlagSet(QStringLiteral("isPortMappingForUserAllowed")); }
    bool IsWifiAllowed() override { return true; }
    QString ClassName() const override { return QStringLiteral("CheckServiceAllow_KmbRg_2_8"); }

    // The lines of main.html, or none after a failed fetch (reported with the probe-style dialog).
    std::optional<QStringList> getMainHtml();

protected:
    // A line of a fresh main.html holding both the token and "1".
    bool FlagSet(const QString& token);
};
