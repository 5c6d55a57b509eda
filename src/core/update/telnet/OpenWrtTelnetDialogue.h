#pragma once

#include "core/update/telnet/TelnetDialogue.h"

// The console of the OpenWrt-based KMA-RG: the login prompt "OpenWrt login: ", a prompt holding
// "Password", the shell prompt "root@OpenWrt:". One command line switches LAN telnet off again, fetches
// upgrader.tgz, unpacks it and runs its run.sh, which fetches firmware.tgz and flashes it; when the shell
// prompt comes back after "Upgrading firmware" the terminal is told to reboot.
//
// Script outputs that end the update at once (the terminal's line is shown): "Error unpacking firmware,
// upgrade aborted" (as a TFTP failure), "Incorrect CRC", the two "... not found in firmware archive!
// Aborted" lines and the upgrader's refusal of the version, a whole line "Error: firmware version A is not
// newer than B". Other lines that speak of errors and versions are only logged. A "stage N: Error
// upgrading firmware" after the flash began still gets the reboot (the terminal must not stay half-flashed
// on the old system) but the update ends as failed with that line.
class OpenWrtTelnetDialogue : public TelnetDialogue
{
public:
    explicit OpenWrtTelnetDialogue(const QString& password);

    // The command line for a TFTP server at host:port, CR LF included.
    static QByteArray CommandLine(const QString& host, quint16 port);
    // True for the upgrader's own refusal of the firmware version, a whole line.
    static bool IsVersionRefusal(const QString& line);

protected:
    bool Step(TelnetReaction& r) override;
    QString LogPrefix() const override { return QStringLiteral("TelnetClientRead read "); }
};
