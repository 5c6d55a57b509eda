#pragma once

#include "update/TelnetDialogue.h"

// The console of the OpenWrt-based KMA-RG: "OpenWrt login: " as a chunk of its own, a prompt holding
// "Password", the shell prompt "root@OpenWrt:". One command line switches LAN telnet off again, fetches
// upgrader.tgz, unpacks it and runs its run.sh, which fetches firmware.tgz and flashes it; when the shell
// prompt comes back after "Upgrading firmware" the terminal is told to reboot.
//
// Script outputs that end the update at once (the terminal's line is shown): "Error unpacking firmware,
// upgrade aborted" (as a TFTP failure), "Incorrect CRC", the two "... not found in firmware archive!
// Aborted" lines and an "Error" line refusing the version. A "stage N: Error upgrading firmware" after
// the flash began still gets the reboot (the terminal must not stay half-flashed on the old system) but
// the update ends as failed with that line.
class OpenWrtTelnetDialogue : public TelnetDialogue
{
public:
    explicit OpenWrtTelnetDialogue(const QString& password);

    TelnetReaction Feed(const QByteArray& chunk) override;

    // The command line for a TFTP server at host:port, CR LF included.
    static QByteArray CommandLine(const QString& host, quint16 port);

private:
    // A line of the upgrader that ends it before the flash began; empty when the chunk holds none.
    static QString EarlyFailureLine(const QByteArray& chunk);
    void CheckEarlyEnd(TelnetReaction& r, const QByteArray& chunk);
    void NoteFlashError(const QByteArray& chunk);
};
