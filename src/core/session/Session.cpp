/*
 * Sets up a session from the settings and picks the web account that fits a terminal type. The
 * account starts as the user one.
 */
#include "session/Session.h"

#include "session/TerminalType.h"

Session::Session(const Settings& s)
{
    settings = s;
    webUser = s.webUserName;
    webPassword = s.webUserPassword;
    UseAdminAccount = s.UseAdminAccount;
    UseUserAccount = s.UseUserAccount;
}

void Session::ApplyWebAccount(const QString& type)
{
    // An unknown type leaves the account as it was.
    const auto* info = FindTerminalType(type);
    if (!info)
        return;
    if (info->family == TerminalFamily::Kma) {
        webUser = settings.webUserName;
        webPassword = settings.webUserPassword;
        return;
    }
    // Not an else chain: with both flags set, the second block overwrites the admin account.
    if (UseAdminAccount) {
        webUser = settings.webAdminName;
        webPassword = settings.webAdminPassword;
    }
    if (UseUserAccount) {
        webUser = settings.webUserName;
        webPassword = settings.webUserPassword;
    }
}

TDevice& TerminalRecord::EnsureDevice()
{
    if (!Device)
        Device = std::make_unique<TDevice>();
    return *Device;
}
