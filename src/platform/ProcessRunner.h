#pragma once

#include "core/netsetup/NetCommand.h"

#include <QString>

class QProcess;

// Runs adapter commands as processes with argument lists (never through a shell), waiting in short
// slices with the event loop served in between, so windows keep painting and signals get handled.
class ProcessRunner
{
public:
    // A command that has not ended after this long (real time) is killed and counts as failed.
    static constexpr int LimitMs = 120000;
    static constexpr int SliceMs = 50;

    // Ok when the process ended normally with exit status 0.
    static CommandResult Run(const NetCommand& command, QString* output = nullptr);
    // The command runs in a process group of its own: Ctrl-C at the console reaches this program, which
    // ends its work in order, never a command half-way through a change (an adapter between two network
    // namespaces, say).
    static void Detach(QProcess& process);
    // Runs the commands in order; stops at the first that does not end with success. `failure` then gets
    // that command and what it said.
    static CommandResult RunAll(const NetCommandList& commands, QString* failure = nullptr);
    // Runs a short query and returns its standard output, or nothing when it did not succeed.
    static bool Query(const QString& program, const QStringList& arguments, QString& output, int limitMs = 5000);
};
