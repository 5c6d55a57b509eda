#pragma once

#include "SignalProcess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <signal.h>

// `kmctl tftp-serve` started on a loopback address with any free port; the port is read from the line
// the verb prints when it listens.
class TftpServeProcess
{
public:
    explicit TftpServeProcess(const QString& dir, const QStringList& extra = {},
                              const QString& address = QStringLiteral("127.0.0.1"))
    {
        process.setReadChannel(QProcess::StandardError); // the port comes on standard error
        process.start(QStringLiteral(KM_BIN_DIR "/kmctl"),
                      QStringList{QStringLiteral("tftp-serve"), QStringLiteral("--address"), address,
                                  QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--dir"), dir} +
                          extra);
        const QRegularExpression listening(QStringLiteral(" раздаётся на [0-9.]+:([0-9]+)\\n"));
        while (port == 0 && process.waitForReadyRead(10000)) {
            err += QString::fromUtf8(process.readAllStandardError());
            const auto m = listening.match(err);
            if (m.hasMatch())
                port = m.captured(1).toUShort();
        }
    }
    ~TftpServeProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // SIGTERM, then the exit status and everything printed.
    int Stop()
    {
        // One that has already ended keeps its own exit status.
        (void)SignalProcess(process, SIGTERM);
        process.waitForFinished(10000);
        out += QString::fromUtf8(process.readAllStandardOutput());
        err += QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QProcess process;
    quint16 port = 0;
    QString out;
    QString err;
};
