#pragma once

#include "netsetup/NetCommand.h"

#include <QString>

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
    // Runs the commands in order; stops at the first that does not end with success. `failure` then gets
    // that command and what it said.
    static CommandResult RunAll(const NetCommandList& commands, QString* failure = nullptr);
    // Runs a short query and returns its standard output, or nothing when it did not succeed.
    static bool Query(const QString& program, const QStringList& arguments, QString& output, int limitMs = 5000);
};
