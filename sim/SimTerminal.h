#pragma once

#include "SimFormFields.h"
#include "SimHttpParser.h"
#include "SimResponse.h"
#include "SimScenario.h"
#include "SimState.h"

#include <QJsonObject>
#include <QMutex>

// One simulated terminal without its sockets: checks the web account, hands out session keys,
// answers the pages of its family and changes its settings on the configuration requests.
// Thread-safe: the server calls it on its own thread while a test reads the state.
class SimTerminal
{
public:
    explicit SimTerminal(const SimScenario& scenario);

    // Answers one request. *user receives the user name the request named (empty without one).
    SimResponse Handle(const SimHttpRequest& request, QString* user);
    // The reboot is over: settings not saved are gone.
    void FinishReboot();
    // The settings the terminal holds now, with a few counters.
    QJsonObject State() const;
    const SimScenario& Scenario() const { return scenario_; }

    // For the web interfaces (called with the lock held).
    SimState& Running() { return running_; }
    const SimState& Running() const { return running_; }
    // KMA-RG keeps changes staged until they are saved.
    SimState& Staged() { return staged_; }
    void Save();
    // Back to the scenario's settings (takes the lock itself).
    void FactoryReset();
    // Telnet console: "uci set system.telnet.lan=0 && uci commit && save" (takes the lock itself).
    void SwitchLanTelnetOffAndSave();
    // LAN telnet in the running configuration (takes the lock itself).
    bool LanTelnet() const;
    // The firmware just written to flash; it runs from the next boot. Empty: none (takes the lock itself).
    void SetPendingFirmware(const QString& version);
    // A fresh key of at least eight digits, which from now on is the only one accepted.
    QString IssueKey();
    bool KeyAccepted(const SimFormFields& fields) const;
    // The line that carries a new key on a page, in the form chosen for that page.
    QString KeyLine(const QString& page, int defaultForm);
    SimResponse KeyRefused() const;

private:
    bool Authenticate(const SimHttpRequest& request, QString* user, bool* admin) const;
    SimState Initial() const;

    mutable QMutex mutex_;
    SimScenario scenario_;
    SimState running_;
    SimState staged_;
    QString key_;
    QString firmware_;         // what the terminal runs; survives factory resets
    QString pendingFirmware_;  // written to flash, runs after the next boot
    int saves_ = 0;
    int reboots_ = 0;
    int factoryResets_ = 0;
};
