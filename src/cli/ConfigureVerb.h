#pragma once

#include "AdapterVerb.h"

// kmctl configure: identification and the probes as page 5 runs them, the choices file in place of
// pages 7 to 12, then the writer of page 13 with its rows printed as they end (and the reboot wait of a
// KMA-RG terminal). --dry-run sends only the reads and prints the writes it would send. Exit status 0
// when every shown row ended ok (or after a dry run), 1 otherwise, 2 for wrong usage or a bad choices file.
class ConfigureVerb : public AdapterVerb
{
public:
    QString Name() const override { return QStringLiteral("configure"); }
    QString Summary() const override
    {
        return QStringLiteral("Write a configuration from a choices file into the terminal (as pages 7 to 13 do).");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override
    {
        return QStringLiteral("kmctl configure --type KMB-RG:rev.C --choices terminal.ini --adapter eth1 --dry-run");
    }

protected:
    int Run(CliContext& context) override;
};
