#pragma once

#include "SimRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

// The kmsim command line: groups of terminal options, each group opened by --type (or by a
// scenario file listing several terminals), and the options of the whole process.
// Terminals presented one after another on one cable, as a technician plugs them in turn.
struct SimBatch
{
    int count = 1;           // terminals in all
    QString link;            // the interface taken down while one terminal is swapped for the next
    double idleSeconds = 5;  // a configured terminal goes after this long without a request
    double pauseSeconds = 1; // the cable stays down this long between two terminals
    QStringList firmwares;   // firmware of the 2nd, 3rd ... terminal, in turn (empty: the first one's)
    bool sameSerial = false; // every terminal shows the first one's serial number (only the MAC counts up)
};

struct SimTerminalArgs
{
    SimOptions options;
    SimBatch batch;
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
