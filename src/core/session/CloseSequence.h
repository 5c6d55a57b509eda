#pragma once

#include <QString>

struct Session;

// What the close sequence asks of its front end.
class CloseHost
{
public:
    virtual ~CloseHost() = default;
    virtual void DisconnectWebClient() = 0;  // errors are the host's to swallow
    // Shows the restore on screen (the window: all pages hidden, page 4 shown) and puts the
    // adapter's saved settings back, waiting for the commands to end.
    virtual void RestoreAdapter() = 0;
    // The change became the intended one (a configuration was written): the adapter keeps it, and
    // the record kept for a restore after a crash goes.
    virtual void KeepAdapterChange() {}
};

// Runs the close steps: disconnect, restore the adapter when the wizard changed it and no
// configuration was written, release the adapter list and the terminal record. A second run
// (the window's destroy after its close, a signal after a close) finds nothing left to do.
void RunCloseSequence(Session& session, CloseHost& host);

// The end of one terminal, as the close sequence ends it, without the end of the program: disconnect,
// restore the adapter when the wizard changed it and no configuration was written (else keep the change),
// release the adapter list.
void RunTerminalEnd(Session& session, CloseHost& host);
// After RunTerminalEnd, the session as a new start of the program with the same type and addresses would
// have it in configuration mode: no terminal record, no firmware, nothing saved, the default links.
void ResetForNextTerminal(Session& session);
