#pragma once

#include "Verb.h"

// A verb that works on the terminal and so takes --adapter: with it, the named adapter is moved into
// the terminal's subnet (with the reachability check) before the verb's own work, and restored after
// it unless a configuration was written, as the window's close does. Ctrl-C and SIGTERM restore too,
// through the session guard: the verb's work is told to end and the run ends with status 128 + signal.
class AdapterVerb : public Verb
{
public:
    int Execute(CliContext& context) final;

protected:
    // The verb's own work.
    virtual int Run(CliContext& context) = 0;
};
