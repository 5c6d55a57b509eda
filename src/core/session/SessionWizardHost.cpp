#include "core/session/SessionWizardHost.h"

#include "core/session/Session.h"

void SessionWizardHost::EnterPage(int page)
{
    if (page < 0 || page >= PageCount)
        return;
    next.Apply(session_.NavLinks[page].Next);
    back.Apply(session_.NavLinks[page].Back);
}

void SessionWizardHost::SetNextLink(int page, bool enabled, int target)
{
    if (page >= 0 && page < PageCount)
        session_.NavLinks[page].Next = {enabled, target};
}

void SessionWizardHost::SetBackLink(int page, bool enabled, int target)
{
    if (page >= 0 && page < PageCount)
        session_.NavLinks[page].Back = {enabled, target};
}
