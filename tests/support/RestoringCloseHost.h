#pragma once

#include "core/netsetup/AdapterSetup.h"
#include "core/session/CloseSequence.h"
#include "core/session/Session.h"

// The close sequence's host in a test: the adapter is put back by the adapter set-up's own restore, whose
// result it keeps; there is no web client to disconnect.
class RestoringCloseHost : public CloseHost
{
public:
    RestoringCloseHost(AdapterSetup& setup, Session& session)
        : setup_(setup)
        , session_(session)
    {
    }
    void DisconnectWebClient() override {}
    void RestoreAdapter() override { restored = setup_.RestoreAdapterInfo(session_); }

    bool restored = false;

private:
    AdapterSetup& setup_;
    Session& session_;
};
