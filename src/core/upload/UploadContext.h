#pragma once

class Clock;
class DialogSink;
class PlannedWrites;
class StatusRowSink;
class WebClient;
class WizardHost;
struct Session;

// Everything a configuration writer works on. With `dryRun` set the writer still reads what it needs
// (session keys, the PPPoE parameter page) but hands its writes to it instead of sending them.
struct UploadContext
{
    Session& session;
    WebClient& web;
    DialogSink& dialogs;
    WizardHost& host;
    StatusRowSink& rows;
    Clock& clock;
    PlannedWrites* dryRun = nullptr;
};
