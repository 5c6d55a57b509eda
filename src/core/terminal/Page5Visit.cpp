/*
 * Runs identification without a window: the constructor sets the page links for the chosen road,
 * and Identify enters the page before asking the terminal.
 */
#include "terminal/Page5Visit.h"

#include "session/Session.h"
#include "terminal/SessionWizardHost.h"

Page5Visit::Page5Visit(Session& session, WebClient& web, DialogSink& dialogs, SessionWizardHost& host)
    : session_(session)
    , host_(host)
    , context_{session, web, dialogs, host, page, ident}
{
    if (session.UpdateMode)
        ApplyUpdateModeLinks(session.NavLinks);
    else
        ApplyConfigModeLinks(session.NavLinks);
}

Identification::Outcome Page5Visit::Identify()
{
    // Set beforehand so that an exception in the steps below does not leave an earlier success for
    // Identified() to report.
    outcome_ = Identification::Outcome::FetchFailed;
    host_.EnterPage(Pages::Identification);
    outcome_ = identification.ConnectionToDevice(false);
    return outcome_;
}

bool Page5Visit::Identified() const
{
    return outcome_ == Identification::Outcome::VersionFound && session_.Device != nullptr;
}
