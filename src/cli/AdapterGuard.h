#pragma once

#include "Verb.h"

// kmctl's --adapter: moves the named adapter into the terminal's subnet (with the reachability
// check) before a verb runs, and restores it when the verb ends, unless a configuration was written,
// as the window's close does. Ctrl-C and SIGTERM restore too.
class AdapterGuard
{
public:
    // Runs the verb inside the guard; returns the exit status.
    static int Run(CliContext& context, Verb& verb, const QString& adapterName);
};
