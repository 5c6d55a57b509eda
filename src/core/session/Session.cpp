#include "core/session/Session.h"

#include "core/diag/Diag.h"
#include "core/session/TerminalType.h"

Session::Session(const Settings& s)
{
    settings = s;
    webUser = s.webUserName;
    webPassword = s.webUserPassword;
    UseAdminAccount = s.UseAdminAccount;
    UseUserAccount = s.UseUserAccount;
}

Session::~Session()
{
    Diag().secretSources.remove(this);
}

QStringList Session::KnownSecrets() const
{
    QStringList secrets{settings.webUserPassword, settings.webAdminPassword, settings.telnetRootPassword,
                        settings.telnetAdminPassword, webPassword};
    if (const TDevice* d = Device.get())
        secrets << d->PppoePass << d->PhonePass[0] << d->PhonePass[1] << d->WifiKey;
    secrets.removeAll(QString());
    return secrets;
}

void Session::GiveSecretsToLog()
{
    Diag().secretSources.insert(this, [this] { return KnownSecrets(); });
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
