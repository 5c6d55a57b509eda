#pragma once

#include "SimRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

// The kmsim command line: groups of terminal options, each group opened by --type (or by a
// scenario file listing several terminals), and the options of the whole process.
struct SimTerminalArgs
{
    SimOptions options;
    QString stateFile;
    bool telnetPortGiven = false;
};

class SimCommandLine
{
public:
    // Returns an error text, or empty. defaultPort applies to groups without --port.
    QString Parse(const QStringList& arguments, quint16 defaultPort);

    bool help = false;
    bool version = false;
    double timeScale = 0;
    QList<SimTerminalArgs> terminals;

    static QString HelpText();
};
