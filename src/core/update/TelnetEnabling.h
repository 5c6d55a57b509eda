#pragma once

#include <QString>

class DialogSink;
class WebClient;
class WizardHost;
struct Session;

// What the enabling reports to the update page while it runs.
class TelnetEnablingView
{
public:
    virtual ~TelnetEnablingView() = default;
    // The status line LBild.
    virtual void SetStatus(const QString& text) = 0;
    // A reboot request was accepted: (re)start the 90 s reboot wait with the progress bar 0..90 shown.
    // It can come twice when both forms were posted.
    virtual void RebootAccepted() = 0;
};

// Switches LAN telnet on in a KMA-RG terminal through its web pages, saves and reboots it, so that the
// firmware can be flashed over telnet after the reboot. The settings page tells which forms the firmware
// has: "Сетевые сервисы" (system-netservices.sh from firmware x.2000 or 5.x on, system-web.sh before) and
// "Telnet" (system-telnet.sh); each form found is posted, then saved, then the reboot asked for.
//
// The form body is one for the whole run and keeps every field added to it, so the telnet form goes out
// behind the network services form's fields when both are posted; the terminals accept it that way.
// Failures are reported with a log line triple and an error box; a refused request (HTTP error status)
// ends the run with Next shown, a broken connection only ends it on the settings page.
class TelnetEnabling
{
public:
    enum class Result {
        RebootAccepted, // at least one reboot request went through: the reboot wait runs
        NothingPosted,  // the settings page holds neither marker: the page stays where it is
        NoReboot,       // every request was tried, but no reboot request went through
        Stopped,        // a failure ended the run (its box was shown)
    };

    // Hides Next and Back, sets the status "Включаем Telnet" and runs the requests. The caller has reset
    // the update state and pointed the telnet socket at the terminal before.
    static Result EnableTelnetAndReboot(Session& session, WebClient& web, DialogSink& dialogs, WizardHost& host,
                                        TelnetEnablingView& view);

    // The network services form of the firmware the terminal runs.
    static QString NetServicesScript(int fwMajor, int fwMinor);
};
