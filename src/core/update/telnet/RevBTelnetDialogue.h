#pragma once

#include "core/update/telnet/TelnetDialogue.h"

// The console of the KMA-RG:rev.B: prompts "Login: " and "Password: ", the console prompt " > ".
// One tftp command makes its loader fetch the catalogue's image and write it to flash; it prints
// "Firmware successfully ..." when done (its prompt, or a line break after the end of that line, is
// answered by "reboot") or
// "tftp: timeout" when the download failed.
class RevBTelnetDialogue : public TelnetDialogue
{
public:
    RevBTelnetDialogue(const QString& password, const QString& firmwareFileName);

    // "tftp -g -t i -f FILE HOST PORT\r\n".
    static QByteArray CommandLine(const QString& fileName, const QString& host, quint16 port);

protected:
    bool Step(TelnetReaction& r) override;
    QString LogPrefix() const override { return QString(); }

private:
    QString fileName_;
    bool inMarkerLine_ = false; // the rest of the "Firmware successfully" line is still coming
};
