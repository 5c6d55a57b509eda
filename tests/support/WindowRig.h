#pragma once

#include "RecordingDialogs.h"
#include "gui/TMDialog.h"
#include "core/session/Session.h"
#include "core/web/WebClient.h"

#include <memory>

// The wizard's window over a session of its own, its boxes recorded. A Qt Test class derives from it,
// opens a fresh window in init() and closes it in cleanup().
struct WindowRig
{
    // Makes the window (with `web` as its web client when given), creates its form and shows it; false
    // when the form could not be created.
    bool OpenWindow(const Settings& settings = Settings(), std::unique_ptr<WebClient> web = nullptr)
    {
        session = std::make_unique<Session>(settings);
        dialogs.boxes.clear();
        window = std::make_unique<TMDialog>(*session, &dialogs);
        if (web)
            window->SetDevConnect(std::move(web));
        if (!window->FormCreate())
            return false;
        window->show();
        return true;
    }
    void CloseWindow()
    {
        window.reset();
        session.reset();
    }

    std::unique_ptr<Session> session;
    RecordingDialogs dialogs;
    std::unique_ptr<TMDialog> window;
};
