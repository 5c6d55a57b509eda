#pragma once

#include "Verb.h"
#include "netsetup/AdapterSetup.h"

class QTextStream;

// kmctl's --adapter: moves the named adapter into the terminal's subnet (with the reachability
// check) before a verb runs, and restores it when the verb ends, unless a configuration was written,
// as the window's close does. Ctrl-C and SIGTERM restore too.
class AdapterGuard
{
public:
    // Verbs that accept --adapter.
    static bool Accepts(const QString& verbName);
    // Runs the verb inside the guard; returns the exit status. Adapters an earlier run left changed
    // (killed before its restore) are put back first.
    static int Run(CliContext& context, Verb& verb, const QString& adapterName);
    // The restore of what killed runs left behind, told line by line on `err`.
    static AdapterSetup::StaleOutcome RestoreStaleAdapters(AdapterSetup& setup, QTextStream& err,
                                                           const QString& adapterName);
};
