#pragma once

#include "cli/Verb.h"

// kmctl restore [--adapter IF]: puts back, by hand, the adapters a run left changed because it was
// killed or crashed before its restore, from the records it wrote before its first change, and says
// what it did. Records of runs still going are left alone. With --adapter the adapter's kept settings
// (from before a configuration that was written) come back too; without, they are only listed with the
// command that puts them back. Exit status 0 when nothing failed, 1 when a
// restore failed or a record could not be used (it is named with its reason and renamed aside).
class RestoreVerb : public Verb
{
public:
    QString Name() const override { return QStringLiteral("restore"); }
    QString Summary() const override
    {
        return QStringLiteral(
            "Вернуть настройки сетевых карт, оставленные изменёнными прерванным или упавшим запуском.");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override { return QStringLiteral("kmctl restore --adapter eth1"); }
    QString OutputHelp() const override
    {
        return QStringLiteral(
            "  По строке на запись; с --json строки идут в стандартный поток ошибок, а в стандартный вывод —\n"
            "  один объект: Restored, Failed, Busy (записи ещё идущих запусков), Unusable (отложенные в\n"
            "  сторону) и Report (сами строки).\n");
    }
    int Execute(CliContext& context) override;
};
