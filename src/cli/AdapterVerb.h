#pragma once

#include "cli/Verb.h"
#include "core/netsetup/AdapterSetup.h"

class QTextStream;

// A verb that works on the terminal and so takes --adapter: with it, the named adapter is moved into
// the terminal's subnet (with the reachability check) before the verb's own work, and restored after
// it unless a configuration was written, as the window's close does. Ctrl-C and SIGTERM restore too,
// through the session guard: the verb's work is told to end and the run ends with ExitStatus::Interrupted.
class AdapterVerb : public Verb
{
public:
    // Adapters an earlier run left changed (killed before its restore) are put back first.
    int Execute(CliContext& context) final;

    // The restore of what killed runs left behind (of one adapter when named), told line by line on `out`.
    static AdapterSetup::StaleOutcome RestoreStaleAdapters(AdapterSetup& setup, QTextStream& out,
                                                           const QString& adapterName);

protected:
    // Checks what needs no terminal, before any adapter moves: an exit status to end with, or -1 to go on.
    virtual int Prepare(CliContext& context) { (void)context; return -1; }
    // The verb's own work.
    virtual int Run(CliContext& context) = 0;
};
