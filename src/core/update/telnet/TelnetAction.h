#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One thing a telnet dialogue asks its driver to do. A dialogue answers each received chunk with an
// ordered list of these; the driver carries them out strictly in that order.
//
// Pauses: `delayMs` is the pause the driver must leave before carrying out this action (and therefore
// everything after it). The driver schedules it as a deadline on the session clock and goes on from the
// timer; it never sleeps, so the window keeps painting and TFTP datagrams keep flowing meanwhile.
// Telnet text that arrives while a reaction is still being carried out is held and handed over, joined
// into one chunk, once the last action has run, as the terminal's bytes would have queued on the socket.
struct TelnetAction
{
    enum class Kind {
        Send,              // write `bytes` to the telnet socket; `secret` bytes never go to a log or a dump
        Log,               // WriteLog(`text`); never holds the password
        Status,            // the status line LBild := `text`
        LoggedIn,          // the password went out: bind the TFTP server now and report its endpoint back
        CommandSent,       // the fetch-and-flash command went out
        FlashStarted,      // the terminal began writing its flash (OpenWrt) / wrote the image (rev.B)
        StartUpgradeTimer, // arm the stall watchdog; console text counts as progress alongside TFTP
        StopUpgradeTimer,
        RebootSent,       // reboot command sent: `caption`/`text` non-empty when the flash reported an error
        StartRestartWait, // progress bar 0..120 and the restart wait
        StopSendBlock,    // stop the TFTP retransmission timer
        StopTftpServer,   // deactivate the TFTP server
        CloseTelnet,
        DeletePackages,
        Failed, // the update has failed: error box `caption` / `text` now
    };

    TelnetAction() = default;
    explicit TelnetAction(Kind k)
        : kind(k)
    {
    }

    Kind kind = Kind::Log;
    int delayMs = 0;
    QByteArray bytes;
    QString text;
    QString caption;
    bool secret = false;

    bool operator==(const TelnetAction&) const = default;
};

using TelnetReaction = QList<TelnetAction>;
