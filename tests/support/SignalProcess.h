#pragma once

#include <QProcess>

#include <csignal>
#include <sys/types.h>

// Sends a signal to a child the test started; false when it has already ended. Such a child has no id (0),
// and kill(0, ...) would signal the whole process group: the test runner and every test running beside it.
[[nodiscard]] inline bool SignalProcess(const QProcess& process, int number)
{
    const qint64 pid = process.processId();
    return pid > 0 && ::kill(pid_t(pid), number) == 0;
}
