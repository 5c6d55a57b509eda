#pragma once

#include "cli/Verb.h"

// kmctl record FILE: the summary of a provisioning record: terminals per outcome, per model and per
// firmware after, and the failures with their reasons; --json for scripts, --csv for a spreadsheet.
// Exit status 0 when the file was read, 1 when it cannot be, 2 for wrong usage.
class RecordVerb : public Verb
{
public:
    QString Name() const override { return QStringLiteral("record"); }
    QString Summary() const override
    {
        return QStringLiteral("Подвести итог журнала подготовки: итоги, модели, прошивки, неудачи.");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override { return QStringLiteral("kmctl record bench.jsonl --csv > bench.csv"); }
    int Execute(CliContext& context) override;
};
