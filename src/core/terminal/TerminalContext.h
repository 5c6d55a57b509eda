#pragma once

class DialogSink;
class WebClient;
class WizardHost;
struct IdentificationState;
struct Page5State;
struct Session;

// Everything identification, the update decision and the probes work on.
struct TerminalContext
{
    Session& session;
    WebClient& web;
    DialogSink& dialogs;
    WizardHost& host;
    Page5State& page;
    IdentificationState& ident;
};
