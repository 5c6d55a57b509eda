#include "core/bench/BenchPlan.h"

#include "core/session/TerminalType.h"

BenchPlan::Parsed BenchPlan::ParseAdapters(const QStringList& values, const QString& defaultType)
{
    Parsed p;
    QStringList names;
    for (const QString& value : values) {
        Adapter a;
        a.name = value.section(QLatin1Char('='), 0, 0);
        a.type = value.contains(QLatin1Char('=')) ? value.section(QLatin1Char('='), 1) : defaultType;
        if (a.name.isEmpty() || !FindTerminalType(a.type)) {
            p.error = QStringLiteral("--adapter %1: needs NAME or NAME=TYPE with a known type").arg(value);
            return p;
        }
        if (names.contains(a.name)) {
            p.error = QStringLiteral("the adapter %1 is named twice").arg(a.name);
            return p;
        }
        names << a.name;
        p.adapters << a;
    }
    return p;
}

int BenchPlan::EndingSignal(const Ending& e)
{
    if (e.endSignal)
        return e.endSignal;
    for (int status : e.statuses)
        if (status > 128 && status < 128 + 65)
            return status - 128;
    return 0;
}

int BenchPlan::ExitStatus(const Ending& e)
{
    if (e.endSignal)
        return 128 + e.endSignal;
    // A cable not brought back outweighs a worker's signal.
    if (!e.ready || !e.restored)
        return 1;
    if (const int signal = EndingSignal(e))
        return 128 + signal;
    for (int status : e.statuses)
        if (status != 0)
            return 1;
    return 0;
}
