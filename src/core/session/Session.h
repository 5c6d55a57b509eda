#pragma once

#include "catalogue/FirmwareCatalogue.h"
#include "netsetup/SIfcInfo.h"
#include "session/Navigation.h"
#include "session/Settings.h"
#include "session/TDevice.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

// The session state shared by every page and by kmctl: the chosen type and addresses, the flags
// of the run, the terminal record and the adapter list.
struct Session
{
    Settings settings;

    QString DevType;
    QString DevAddr = QStringLiteral("192.168.0.1");  // terminal address: every request is built from it
    QString my_ip_addr;
    QString my_mask;
    QString my_dns;
    std::array<int32_t, 4> DevOctets{};
    std::array<int32_t, 4> MyIpOctets{};
    std::array<int32_t, 4> MaskOctets{};
    int32_t KmbFwMajor = 0;
    int32_t KmbFwMinor = 0;
    int32_t KmbFwBuild = 0;
    QString WorkDir;
    QString FirmwareDir;

    // Web account of the terminal's HTTP client (set by the type pick).
    QString webUser = QStringLiteral("user");
    QString webPassword = QStringLiteral("pear");

    NavTable NavLinks = DefaultNavTable();
    int CurPage = 0;

    int32_t PingReplies = 0;
    int32_t PingMisses = 0;
    int32_t PingSettleMs = 6000;

    bool UpdateMode = false;
    bool AdapterChanged = false;
    bool ConfigSaved = false;
    bool Closing = false;
    bool UseAdminAccount = false;
    bool UseUserAccount = true;

    std::unique_ptr<TDevice> Device;
    std::unique_ptr<AdapterListType> AdapterList;
    // The changed adapter's settings as they were before the wizard's first change to it: what the
    // close sequence puts back. Kept apart from the list, which Back releases and a new entry of the
    // adapter page refills with what the change left.
    std::shared_ptr<SIfcInfo> SavedAdapter;
    FirmwareCatalogue Catalogue;

    explicit Session(const Settings& s = Settings());

    // Firmware 2.8 or later on a KMB terminal.
    bool KmbFw28() const { return (KmbFwMajor == 2 && KmbFwMinor == 8) || KmbFwMajor > 2; }

    // The web account of a type pick: the user account for KMA types; for KMB types the admin account
    // when UseAdminAccount, then the user account when UseUserAccount (the user account wins), else unchanged.
    void ApplyWebAccount(const QString& type);

    // Creates the terminal record on first use and returns it.
    TDevice& EnsureDevice();
};
