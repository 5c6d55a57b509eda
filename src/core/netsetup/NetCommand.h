#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How a run of one command, or of a list of them, ended.
enum class CommandResult {
    Ok,         // every command ended with success
    Failed,     // a command ended with a failure status, or its wait failed
    NotStarted, // a program could not be started
};

// One external program run: the program and its arguments as a list, never through a shell.
struct NetCommand
{
    enum class Quoting { Posix, Windows };

    QString program;
    QStringList arguments;
    Quoting quoting = Quoting::Posix;

    // The command as one line of text for the log and for tests: POSIX shell quoting, or the quoting
    // of a Windows command line (what the program's argument parser takes apart again).
    QString ToText() const;

    static QString PosixQuote(const QString& argument);
    static QString WindowsQuote(const QString& argument);

    bool operator==(const NetCommand&) const = default;
};

using NetCommandList = QList<NetCommand>;
