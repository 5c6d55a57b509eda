#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the bench is asked for, checked before anything is changed, and how its end is told: one adapter
// plan per cable, the workers' statuses folded into the bench's exit status.
class BenchPlan
{
public:
    struct Adapter
    {
        QString name;
        QString type;
    };
    struct Parsed
    {
        QList<Adapter> adapters;
        QString error; // empty when every value was taken
    };
    // Each "NAME" or "NAME=TYPE" value of --adapter: a name, a known type, no adapter twice.
    static Parsed ParseAdapters(const QStringList& values, const QString& defaultType);

    struct Ending
    {
        int endSignal = 0;      // the signal the bench itself was told to end by
        bool ready = true;      // every adapter reached its namespace
        bool restored = true;   // every adapter came back with its settings
        QList<int> statuses;    // each worker's exit status, -1 for one that did not end normally
    };
    // 128 + signal when a signal ended the bench; else 1 when a move or a restore failed; else 128 + signal
    // when one ended a worker (Ctrl-C reaches the whole process group, and a worker may see it first);
    // else 1 when a worker failed; 0 otherwise.
    static int ExitStatus(const Ending& ending);
    // The signal the exit status tells of, 0 for none.
    static int EndingSignal(const Ending& ending);
};
