#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// Program-wide diagnosis switches and the files they write. The log and the dumps go to the
// current folder of the process; `folder` can point them elsewhere (tests, kmctl --log DIR).
struct DiagState
{
    bool LogEnabled = false;
    bool DumpPages = false;
    QString folder;  // empty: the current folder
    // Log.txt stops growing at this size; the line that says so is written once per program run.
    qint64 maxLogBytes = 32 * 1024 * 1024;
    bool logFullSaid = false;
    // Every secret the program knows at the moment a line is logged (the passwords of the accounts, those of
    // the configuration choices): no log line shows one, whatever line carries it. Each owner of secrets
    // gives its source once and takes it back when it goes.
    QHash<const void*, std::function<QStringList()>> secretSources;
    QStringList KnownSecrets() const;
};

// One log entry holds at most this many characters of its text; the middle of a longer one is left out
// and said so.
constexpr qsizetype kMaxLogEntryChars = 8 * 1024;

DiagState& Diag();

// Sets LogEnabled for "-logl1" and DumpPages for "-logkma", exact apart from case; argument 0
// (the program path) is looked at too, every other argument is ignored.
void ParseCommandLine(const QStringList& arguments, DiagState& state = Diag());

// Path of a file in the diagnosis folder.
QString DiagPath(const QString& fileName);

// Appends "time: text\r\n" (every known secret in the text masked) to Log.txt as UTF-16LE without byte-order mark,
// opening the file for this one line. Nothing happens when logging is off or the file cannot be opened. A flood cannot
// fill the disk: each entry and the whole file are bounded (kMaxLogEntryChars, DiagState::maxLogBytes).
void WriteLog(const QString& text);

// Appends the texts, one after the other with nothing between them, as UTF-16LE to the file.
void AppendDump(const QStringList& texts, const QString& fileName);

// The page split into lines at every CR LF, LF or CR, as a scratch file holding the page and a final
// CR LF reads back. With logging on, the page is also left in `fileName` as a dump (UTF-8).
QStringList ScratchRoundTrip(const QString& page, const QString& fileName);

// Working folder "AutoUpdateKmaKmb" under the user's data folder: an empty one left from an earlier
// run is removed and made again, a non-empty one is reused. Returns the folder, or empty when the
// data folder cannot be found.
QString EstablishWorkDir(const QString& dataFolder = QString());
