#pragma once

#include "core/configure/writers/SaveConfigHandler.h"

// KMB-RG before firmware 2.8: settings as GET queries, most of them carrying the session key of a page
// fetched right before. No port roles, no apply or reboot step. Base of the rev.B-style and KMB-2
// writers, which take its port forwarding and WiFi steps unchanged.
class SaveConfigHandler_KmbRg : public SaveConfigHandler
{
public:
    using SaveConfigHandler::SaveConfigHandler;

    void saveConfig() override;
    void savePortConfig() override;
    void saveInternetConfig() override;
    void saveSoftConfig() override;
    void savePhoneConfig() override;
    void saveWiFiConfig() override;
    void applyConfig() override {}
    QString ClassName() const override { return QStringLiteral("SaveConfigHandler_KmbRg"); }

    // With the admin web account: the Internet login through wansrvc_ex.cmd, the lines through
    // voicesipapply.cmd.
    void saveWanServiceConfig();
    void saveVoiceSipConfig();

protected:
    // The Internet row after a PPPoE request of the older pages: done, or failed with the text kept.
    void InternetRequest(const QString& url);
    // A phone request: done marks the row ok, a socket error marks it failed.
    void PhoneRequest(const QString& url);
};
