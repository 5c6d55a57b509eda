#pragma once

#include "core/identify/CheckServiceAllow.h"
#include "core/web/TerminalFetch.h"

#include <QStringList>

// Firmware older than 2.8 (and the KMA types): the permissions are probed page by page; the menu pages
// of the 2.2 generations also give the model and telephony.
class CheckServiceAllow_Deprecated : public CheckServiceAllow
{
public:
    using CheckServiceAllow::CheckServiceAllow;

    void Check() override;
    bool IsPppoeAllowed() override { return true; }
    bool IsVoiceAllowed() override { return true; }
    bool IsPortMappingAllowed() override { return true; }
    bool IsWifiAllowed() override { return true; }
    QString ClassName() const override { return QStringLiteral("CheckServiceAllow_Deprecated"); }

    // −1 on a connection failure, else 1 (model line found) + 2 (telephony found), or what
    // TryToGetKmb22b2858Device gives when menu.html is missing.
    int TryToGetKmb22Device();
    // −1 on any fetch failure, else the same sum from main.html.
    int TryToGetKmb22b2858Device();
    // 1 allowed, 2 not allowed, −1 or −2 connection failure.
    int KmbCheckWANservicePage();
    int KmbCheckVoipPage();
    // 1 the PPPoE connection is up, 2 not, −2 connection failure.
    int KmbCheckPppNatEnabled();

private:
    struct PermissionPage
    {
        QString adminPath;
        QString userPath;
        QString refusedLog;
        QString arrivedLog;
        QString scratch;
        QString marker;
        QString allowedLog;
        QString deniedLog;
    };
    int CheckPermission(const PermissionPage& p);
    FetchResult Fetch(const QString& url, const FetchPolicy& policy);
    void ApplyModel(bool wifi, const QString& line);
};
