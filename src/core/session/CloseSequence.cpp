#include "session/CloseSequence.h"

#include "session/Session.h"

void RunCloseSequence(Session& session, CloseHost& host)
{
    session.Closing = true;
    host.DisconnectWebClient();
    if (session.AdapterList) {
        if (session.AdapterChanged && !session.ConfigSaved) {
            session.AdapterChanged = false;
            host.RestoreAdapter();
        }
        session.AdapterList.reset();
    }
    session.Device.reset();
}
