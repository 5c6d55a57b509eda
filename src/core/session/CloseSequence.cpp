#include "session/CloseSequence.h"

#include "session/Session.h"

void RunCloseSequence(Session& session, CloseHost& host)
{
    session.Closing = true;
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
    session.Device.reset();
}
