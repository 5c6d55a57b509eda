#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

class DialogSink;
struct Session;

// What a front end hands to the start-up: its own switches, already parsed, and the environment.
struct StartupOptions
{
    QStringList arguments;      // the wizard's command line: "-logl1" and "-logkma" are read from it
    bool log = false;           // kmctl --log
    bool dump = false;          // kmctl --dump
    QString firmwareDir;        // kmctl --firmware-dir: wins over KM_FIRMWARE_DIR
    QString defaultFirmwareDir; // empty: "firmware" beside the program
    bool adminAccount = false;  // kmctl --admin-account
    bool noUserAccount = false; // kmctl --no-user-account
    QString dataFolder;         // empty: the user's data folder holds the working folder
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// The one start-up of the wizard and of kmctl: the diagnosis switches, the settings with their
// environment overrides, the account flags, the working folder, the firmware folder and its catalogue.
namespace Startup {

// Sets the diagnosis switches and makes the session the start page begins with.
std::unique_ptr<Session> CreateSession(const StartupOptions& options);

// The firmware folder: the option, else KM_FIRMWARE_DIR, else the default.
QString FirmwareDir(const StartupOptions& options);

// Reads the catalogue of the session's firmware folder (the built-in one when it has none). A broken
// catalogue is told in an error box; the entries read up to the fault stay.
void ReadCatalogue(Session& session, DialogSink& dialogs);

// Deletes the package copies that an update killed in the middle left in the working folder. Returns what
// it says (also written to the log): nothing when nothing was left.
QStringList SweepLeftovers(const Session& session);

} // namespace Startup
