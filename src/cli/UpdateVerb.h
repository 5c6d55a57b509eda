#pragma once

#include "cli/AdapterVerb.h"

// kmctl update: identifies the terminal as page 5 does in update mode, asks the version-crossing
// question where the window asks it, runs the same update as page 6 and identifies again after the
// reboot to read the new version back. Progress goes to standard error; --json prints DevType,
// FwBefore, FwAfter, Stages, Result ("updated", "failed", "not needed", "not supported") and Error.
// Exit status 0 only when the terminal rebooted into firmware that was read back, 3 when no update is
// needed, 1 otherwise, 2 for wrong usage, 130 when Ctrl-C or SIGTERM stopped the update (packages deleted,
// server and socket closed).
class UpdateVerb : public AdapterVerb
{
public:
    QString Name() const override { return QStringLiteral("update"); }
    QString Summary() const override
    {
        return QStringLiteral("Обновить прошивку терминала KMA-RG или KMA-RG:rev.B (определить, прошить, проверить).");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override { return QStringLiteral("kmctl update --type KMA-RG:rev.B --yes --json"); }

protected:
    int Run(CliContext& context) override;
};
