#pragma once

#include "core/session/WizardHost.h"

#include <functional>
#include <memory>

class DialogSink;
class QPushButton;
class SessionGuard;
class WebClient;
class WizardRecord;
struct SIfcInfo;
struct Session;

// What a page may use of the window that holds it, and nothing more: the session, the dialog sink,
// navigation and the wizard's buttons (WizardHost), the shared web client and the session guard. The
// main window implements it; a page never sees the window itself.
class PageContext : public WizardHost
{
public:
    virtual Session& session() = 0;
    virtual DialogSink& dialogs() = 0;
    // The terminal's web client (DevConnect), shared by every page.
    virtual WebClient& DevConnect() = 0;
    // Stop and restore: page 4 runs its change under it.
    virtual SessionGuard& Guard() = 0;

    // Switches to a page (Pages::...); Back is true when going back.
    virtual void GoToPage(int target, bool back) = 0;
    // The start page's two mode buttons.
    virtual void FMainPage1BtnConfigClick() = 0;
    virtual void FMainPage1BtnUpdateClick() = 0;
    virtual void OpenMakerSite() = 0;
    // The panel's "Обновить состояние" button, which the report and farewell pages use.
    virtual QPushButton* CloseButton() const = 0;
    // How the adapter's saved settings come back when the program ends (page 4 sets it).
    virtual void SetAdapterRestore(std::function<void(const std::shared_ptr<SIfcInfo>&)> restore) = 0;

    // The provisioning record of the terminal in hand: identification, the update and the configuration
    // fill it.
    virtual WizardRecord& Record() = 0;
    // Closes the record in hand and appends its line to the record file. False when the line could not be
    // written: the record says why (writeError), the log too; the run goes on.
    virtual bool AppendRecord() = 0;
    // Identification found the terminal: choices kept from the terminal before are written over the
    // defaults identification set.
    virtual void TerminalIdentified() = 0;
    // "Следующий терминал": this terminal ends as the end of a run ends it (the adapter restored, or its
    // change kept after a written configuration), and the next one begins on the adapter page with the same
    // type and choices.
    virtual void NextTerminal() = 0;
    // What the farewell page says of an adapter the written configuration keeps changed (its old settings
    // and the way back, or that they are back once the user had them put back); empty when none is.
    virtual QString KeptAdapterText() = 0;
};
