#pragma once

#include "core/record/ProvisionRecord.h"
#include "core/record/TerminalIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class UploadSteps;
struct Session;
struct UpdateOutcome;

// What the wizard did to the terminal in hand, gathered into the same line of the provisioning record that
// kmctl provision writes for a terminal. A terminal's record begins with its first identification and
// is closed by the end of its configuration or of its update (Close gives the line to append); the next
// identification after that, or the next terminal, begins a new one.
class WizardRecord
{
public:
    // Where the pages the terminal shows leave its serial number and MAC address (the window's web client
    // notes them here).
    TerminalIdentity& Identity() { return identity_; }

    // Identification is about to begin: after a closed record (or none) this is a new terminal.
    void IdentificationStarting(const QDateTime& now);
    // What identification found: the model and firmware texts as page 5 shows them; `found` tells that a
    // firmware version was read, `error` why not.
    void Identified(const Session& session, const QString& devText, const QString& versionText, bool found,
                    const QString& error);
    // An update ended; `after` is the firmware it wrote.
    void UpdateEnded(const UpdateOutcome& outcome, const QString& after);
    // A configuration ended: the writer's steps, whether the terminal took it, whether the program was being
    // ended meanwhile, and the failure no step caught.
    void ConfigurationEnded(const UploadSteps& steps, bool configSaved, bool stopped, const QString& error);

    // The line to append for the record in hand, which is closed from now on. Never a secret of the session.
    QByteArray Close(const Session& session, const QDateTime& now, const QString& version);
    // Identification began and the record has not been closed yet.
    bool Open() const { return open_; }
    // The record in hand, or the one closed last.
    const ProvisionRecord& Current() const { return rec_; }
    // The next terminal: nothing of the previous one is kept.
    void Clear();

    // Where the last line went, or why it could not be written; both empty before the first.
    QString writtenTo;
    QString writeError;

private:
    void SetStep(const QString& name, const QString& outcome, const QString& detail);

    ProvisionRecord rec_;
    TerminalIdentity identity_;
    bool open_ = false;
    bool updated_ = false;
};
