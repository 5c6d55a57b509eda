#pragma once

#include "core/configure/writers/SaveConfigHandler.h"

// KMA-RG: the OpenWrt web interface takes multipart form posts to CGI scripts under
// cgi-bin/webif/user/, stages them, saves on config.sh?mode=save and reboots; the upload page then
// waits for the reboot.
class SaveConfigHandler_KmaRg : public SaveConfigHandler
{
public:
    using SaveConfigHandler::SaveConfigHandler;

    void saveConfig() override;
    void savePortConfig() override;
    void saveInternetConfig() override;
    void saveSoftConfig() override;
    void savePhoneConfig() override;
    void saveWiFiConfig() override;
    void applyConfig() override;
    QString ClassName() const override { return QStringLiteral("SaveConfigHandler_KmaRg"); }

    // The line form of newer firmware (pbx-fxs.sh with a line number) or the older one.
    static bool NewerPhoneForm(int fwMajor, int fwMinor) { return fwMajor >= 5 || fwMinor >= 1743; }

private:
    QString Script(const QString& name) const;
    // Sends one line form; false when it failed (reported, row marked failed).
    bool PostPhoneLine(const QString& url, const FormFields& fields, int line, bool box);
};
