#pragma once

#include "core/identify/Identification.h"
#include "core/identify/IdentificationRun.h"
#include "core/identify/IdentificationState.h"
#include "core/identify/Page5State.h"
#include "core/identify/TerminalContext.h"

class DialogSink;
class SessionWizardHost;
class WebClient;
struct Session;

// Page 5 without the window, as kmctl's verbs enter it: the links the road's mode button leaves (the
// update road when session.UpdateMode is set), then on each Identify the page entered as GoToPage enters
// it and identification with its probes. What the page would show, and the flags kept while the same
// terminal is in hand, stay here for the caller to read. Each run has identification's overall budget.
class Page5Visit
{
public:
    Page5Visit(Session& session, WebClient& web, DialogSink& dialogs, SessionWizardHost& host);
    Page5Visit(const Page5Visit&) = delete;
    Page5Visit& operator=(const Page5Visit&) = delete;

    // May be run again for the same terminal (after an update, to read back what it runs). A terminal of
    // another type is not asked about: Result() names it for the caller to report.
    Identification::Outcome Identify();
    // The last run read a version and left a terminal record.
    bool Identified() const;
    const IdentificationRun::Result& Result() const { return result_; }

    Page5State page;
    IdentificationState ident;
    int budgetMs; // the session's identification budget unless the caller sets another; 0: none

private:
    Session& session_;
    SessionWizardHost& host_;
    TerminalContext context_; // before `identification`, which keeps a reference to it

public:
    Identification identification{context_};

private:
    IdentificationRun::Result result_;
};
