#pragma once

#include "cli/AdapterVerb.h"
#include "core/configure/choices/ChoicesFile.h"

#include <optional>

// kmctl configure: identification and the probes as page 5 runs them, the choices file in place of
// pages 7 to 12, then the writer of page 13 with each step printed as it ends (and the reboot wait of a
// KMA-RG terminal). An area none of whose keys the file gives is left as the terminal has it.
// --dry-run sends only the reads and prints the writes it would send. The choices file is checked before
// any adapter moves. Exit status (ExitStatus): 0 when the terminal took every step, 1 when a step failed or
// the sequence stopped, 2 for wrong usage or a refused choices file, 3 when nothing was there to write,
// 130 when ended by Ctrl-C or SIGTERM (no request after the signal).
class ConfigureVerb : public AdapterVerb
{
public:
    QString Name() const override { return QStringLiteral("configure"); }
    QString Summary() const override
    {
        return QStringLiteral("Записать в терминал настройки из файла настроек (как страницы 7–13 мастера).");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override
    {
        return QStringLiteral("kmctl configure --type KMB-RG:rev.C --choices terminal.ini --adapter eth1 --dry-run");
    }
    QString OutputHelp() const override;

protected:
    int Prepare(CliContext& context) override;
    int Run(CliContext& context) override;

private:
    std::optional<ChoicesFile> choices_;
    int budgetMs_ = 0; // the writer's, in program milliseconds
};
