#include "core/session/CloseSequence.h"

#include "core/session/Session.h"

void RunCloseSequence(Session& session, CloseHost& host)
{
    session.Closing = true;
    RunTerminalEnd(session, host);
    session.Device.reset();
}

void RunTerminalEnd(Session& session, CloseHost& host)
{
    host.DisconnectWebClient();
    // The restore works from the settings saved before the change, whether or not the adapter list
    // still exists (going back past the adapter page releases it).
    if (session.AdapterChanged && !session.ConfigSaved) {
        session.AdapterChanged = false;
        host.RestoreAdapter();
    } else if (session.AdapterChanged) {
        session.AdapterChanged = false;
        host.KeepAdapterChange();
    }
    session.SavedAdapter.reset();
    session.AdapterList.reset();
}

void ResetForNextTerminal(Session& session)
{
    session.Device.reset();
    session.KmbFwMajor = 0;
    session.KmbFwMinor = 0;
    session.KmbFwBuild = 0;
    session.ConfigSaved = false;
    session.AdapterChanged = false;
    session.RestoredAdapter.reset();
    session.PingReplies = 0;
    session.PingMisses = 0;
    session.UpdateMode = false;
    session.NavLinks = DefaultNavTable();
    ApplyConfigModeLinks(session.NavLinks);
}
