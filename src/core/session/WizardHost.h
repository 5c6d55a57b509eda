#pragma once

// What the terminal steps ask of the front end that runs them: the wizard's buttons and links, and a
// chance for the window to paint. The main window implements it with its widgets, kmctl and the tests
// with SessionWizardHost.
class WizardHost
{
public:
    virtual ~WizardHost() = default;
    // Shows or hides a button; one whose link has no target stays hidden.
    virtual void ShowNextButton(bool visible) = 0;
    virtual void ShowBackButton(bool visible) = 0;
    // Overwrites one link of the navigation table; it takes effect when the page is next entered.
    virtual void SetNextLink(int page, bool enabled, int target) = 0;
    virtual void SetBackLink(int page, bool enabled, int target) = 0;
    // Lets pending window messages run once (the page is painted before a request).
    virtual void ProcessEvents() = 0;
};
