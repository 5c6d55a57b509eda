#pragma once

#include "core/configure/writers/StatusRowSink.h"
#include "core/configure/writers/UploadSteps.h"

#include <array>

class Clock;
class DialogSink;
class PlannedWrites;
class StatusRowSink;
class WebClient;
class WizardHost;
struct Session;

// Everything a configuration writer works on. With `dryRun` set the writer still reads what it needs
// (session keys, the PPPoE parameter page) but hands its writes to it instead of sending them.
//
// `steps` records every step's outcome for the front end. A step stops before its next request once the
// clock has been interrupted (the program is being ended): OperationCancelled leaves the writer.
struct UploadContext
{
    Session& session;
    WebClient& web;
    DialogSink& dialogs;
    WizardHost& host;
    StatusRowSink& rows;
    Clock& clock;
    PlannedWrites* dryRun = nullptr;
    // Areas to leave as the terminal has them (kmctl: the choices file gives none of their keys). The
    // wizard leaves none out.
    std::array<bool, StatusRowCount> leftOut{};
    UploadSteps steps{};
};
