#pragma once

#include "core/session/SIfcInfo.h"

#include <QString>

// The words about an adapter that a written configuration left in the terminal's subnet: its old settings,
// which its kept record holds, and the ways to put them back.
class KeptSettings
{
public:
    // The old settings in a few words: "получение адреса по DHCP", or the address, mask, gateway and DNS.
    static QString Describe(const SIfcInfo& saved);
    static QString RestoreCommand(const QString& adapterName);
    // The wizard's "Файл" menu item that puts kept settings back.
    static QString MenuItem();
    // The farewell page's words: the adapter keeps the terminal's settings, what it had, how to get it back.
    static QString Farewell(const SIfcInfo& saved);
    // The farewell page's words once the user had the old settings put back before the end of the terminal.
    static QString Restored(const SIfcInfo& saved);
    // kmctl's words at the end of a run that kept the change.
    static QString Console(const SIfcInfo& saved);
    // The change is kept but its old settings could not be written down before it: said, not promised.
    static QString NotSaved(const SIfcInfo& saved);
    static QString ConsoleNotSaved(const SIfcInfo& saved);
    // The menu item's question before the settings are put back.
    static QString Question(const SIfcInfo& saved);
    static QString Caption();
};
