#pragma once

#include "core/session/FailureSink.h"

class DialogSink;
class IdentificationView;
class WebClient;
class WizardHost;
struct IdentificationState;
struct Session;

// Everything identification, the update decision and the probes work on. They tell what they find to
// `view`, failed requests to `failures`, and move the wizard's buttons and links through `host`.
struct TerminalContext
{
    Session& session;
    WebClient& web;
    DialogSink& dialogs;
    WizardHost& host;
    IdentificationView& view;
    IdentificationState& ident;
    WizardFailureSink failures{dialogs, host};
};
