#pragma once

#include "core/catalogue/FirmwareCatalogue.h"
#include "core/session/SIfcInfo.h"
#include "core/session/FirmwareGeneration.h"
#include "core/session/Navigation.h"
#include "core/session/Settings.h"
#include "core/session/TDevice.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

// The session state of one run, grouped by who writes it. Session joins the groups, so every field
// keeps its name (session.DevAddr, session.NavLinks ...); a step that needs one group takes that group
// alone (the adapter change plan and the refresh of the PC address take TerminalAddresses).
//
//   ProgramSetup       written once by the start-up (Startup::CreateSession): settings, folders, catalogue
//   TerminalAddresses  written by the start page (StartPageLogic) and the adapter page's refresh of the
//                      PC address; read by every request, the adapter change and the reachability check
//   WebAccount         the account of the web client: the type pick and the adapter change choose it
//   WizardNavigation   the navigation table and the current page: the mode buttons, GoToPage and the
//                      link rewrites of identification and the update
//   AdapterChangeState the adapter list (page 3), the change and its ping counters (page 4), released
//                      by the close sequence
//   TerminalRecord     what identification found (TDevice, KMB firmware) and the configuration choices;
//                      ConfigSaved is set by the writers
//   RunFlags           the mode of the run and whether the close sequence has begun
struct ProgramSetup
{
    Settings settings;
    QString WorkDir;
    QString FirmwareDir;
    FirmwareCatalogue Catalogue;
};

struct TerminalAddresses
{
    QString DevType;
    QString DevAddr = QStringLiteral("192.168.0.1"); // terminal address: every request is built from it
    QString my_ip_addr;
    QString my_mask;
    QString my_dns;
    std::array<int32_t, 4> DevOctets{};
    std::array<int32_t, 4> MyIpOctets{};
    std::array<int32_t, 4> MaskOctets{};
};

struct WebAccount
{
    QString webUser = QStringLiteral("user");
    QString webPassword = QStringLiteral("pear");
    bool UseAdminAccount = false;
    bool UseUserAccount = true;
};

struct WizardNavigation
{
    NavTable NavLinks = DefaultNavTable();
    int CurPage = 0;
};

struct AdapterChangeState
{
    std::unique_ptr<AdapterListType> AdapterList;
    // The changed adapter's settings as they were before the wizard's first change to it: what the
    // close sequence puts back. Kept apart from the list, which Back releases and a new entry of the
    // adapter page refills with what the change left.
    std::shared_ptr<SIfcInfo> SavedAdapter;
    bool AdapterChanged = false;
    // The settings put back on request before the end of the terminal, after a written configuration had
    // kept the change: what the farewell page then says came back.
    std::shared_ptr<SIfcInfo> RestoredAdapter;
    int32_t PingReplies = 0;
    int32_t PingMisses = 0;
    int32_t PingSettleMs = 6000;
};

struct TerminalRecord
{
    std::unique_ptr<TDevice> Device;
    int32_t KmbFwMajor = 0;
    int32_t KmbFwMinor = 0;
    int32_t KmbFwBuild = 0;
    bool ConfigSaved = false;

    // Firmware 2.8 or later on a KMB terminal.
    bool KmbFw28() const { return IsKmbFw28(KmbFwMajor, KmbFwMinor); }
    // Creates the terminal record on first use and returns it.
    TDevice& EnsureDevice();
};

struct RunFlags
{
    bool UpdateMode = false;
    bool Closing = false;
};

struct Session : ProgramSetup, TerminalAddresses, WebAccount, WizardNavigation, AdapterChangeState, TerminalRecord,
                 RunFlags
{
    explicit Session(const Settings& s = Settings());
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Every secret this session knows: the accounts' passwords, those of the terminal's choices.
    QStringList KnownSecrets() const;
    // From now on the log masks KnownSecrets() in every line, until this session goes.
    void GiveSecretsToLog();

    // The web account of a type pick: the user account for KMA types; for KMB types the admin account
    // when UseAdminAccount, then the user account when UseUserAccount (the user account wins), else unchanged.
    void ApplyWebAccount(const QString& type);
};
