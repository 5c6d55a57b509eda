#include "platform/ProcessRunner.h"
#include "platform/EventServing.h"

#include "core/diag/Diag.h"
#include "core/diag/PrintableText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void ProcessRunner::Detach(QProcess& process)
{
#ifdef Q_OS_UNIX
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#else
    (void)process;
#endif
}

CommandResult ProcessRunner::Run(const NetCommand& command, QString* output)
{
    WriteLog(QStringLiteral("run: ") + command.ToText());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    Detach(process);
    process.start(command.program, command.arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(10000)) {
        WriteLog(QStringLiteral("run: cannot start ") + command.program + QStringLiteral(": ") + process.errorString());
        if (output)
            *output = process.errorString();
        return CommandResult::NotStarted;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    while (!process.waitForFinished(SliceMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        EventServing::Serve(SliceMs);
        if (elapsed.elapsed() > LimitMs) {
            process.kill();
            process.waitForFinished(2000);
            WriteLog(QStringLiteral("run: no end, killed"));
            if (output)
                *output = QStringLiteral("команда не завершилась за %1 с").arg(LimitMs / 1000);
            return CommandResult::Failed;
        }
    }
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        WriteLog(QStringLiteral("run: failed with status %1: %2").arg(process.exitCode()).arg(text.trimmed()));
        return CommandResult::Failed;
    }
    return CommandResult::Ok;
}

CommandResult ProcessRunner::RunAll(const NetCommandList& commands, QString* failure)
{
    for (const NetCommand& command : commands) {
        QString output;
        const auto r = Run(command, &output);
        if (r != CommandResult::Ok) {
            if (failure) {
                // Line breaks and runs of spaces collapse to single spaces; a command that printed
                // nothing is reported as "failed".
                const QString said = output.simplified();
                *failure = command.ToText() + QStringLiteral(": ") +
                           (r == CommandResult::NotStarted ? QStringLiteral("could not be started")
                            : said.isEmpty()               ? QStringLiteral("failed")
                                                           : PrintableText::Escape(said, 300));
            }
            return r;
        }
    }
    return CommandResult::Ok;
}

// `output` is written only on success. The limit applies to the start and to the finish
// separately, so with the default 5000 ms a call can take about 10 s, plus up to 1 s after the
// kill.
bool ProcessRunner::Query(const QString& program, const QStringList& arguments, QString& output, int limitMs)
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(limitMs) || !process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}
