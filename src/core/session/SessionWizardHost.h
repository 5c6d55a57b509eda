#pragma once

#include "core/session/Navigation.h"
#include "core/session/WizardHost.h"

struct Session;

// A WizardHost without a window (kmctl, tests): links go straight into the session's navigation table,
// the buttons are kept as the window would show them.
class SessionWizardHost : public WizardHost
{
public:
    explicit SessionWizardHost(Session& session)
        : session_(session)
    {
    }

    // Applies a page's links to the two buttons, as entering the page does.
    void EnterPage(int page);

    void ShowNextButton(bool visible) override { next.Show(visible); }
    void ShowBackButton(bool visible) override { back.Show(visible); }
    void SetNextLink(int page, bool enabled, int target) override;
    void SetBackLink(int page, bool enabled, int target) override;
    void ProcessEvents() override {}

    NavButtonState next;
    NavButtonState back;

private:
    Session& session_;
};
