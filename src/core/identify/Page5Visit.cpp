#include "core/identify/Page5Visit.h"

#include "core/session/Session.h"
#include "core/session/SessionWizardHost.h"

Page5Visit::Page5Visit(Session& session, WebClient& web, DialogSink& dialogs, SessionWizardHost& host)
    : budgetMs(session.settings.identifyBudgetMs)
    , session_(session)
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
    result_ = IdentificationRun::Result{};
    host_.EnterPage(Pages::Identification);
    result_ = IdentificationRun::Run(identification, context_, budgetMs, false);
    return result_.outcome;
}

bool Page5Visit::Identified() const
{
    return result_.Found() && session_.Device != nullptr;
}
