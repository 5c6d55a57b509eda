#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

// A program run to its end: its exit status and what it printed.
struct ProcessRun
{
    int status = -1; // -1 when it crashed, could not start or did not end in time
    QByteArray out;
    QString err;

    QString Out() const { return QString::fromUtf8(out); }
};

// Runs `program` to its end within `ms`. One that does not end is killed and reported with status -1 and
// "did not finish", so a hang never passes for an exit status.
inline ProcessRun RunProcess(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                             const QString& workingDirectory = {}, int ms = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(program, arguments);
    p.closeWriteChannel();
    ProcessRun r;
    if (!p.waitForStarted(5000) || !p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(2000);
        r.err = QStringLiteral("did not finish");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// One of the programs built with the tests.
inline QString KmBin(const char* name)
{
    return QStringLiteral(KM_BIN_DIR "/") + QString::fromLatin1(name);
}

// Tests that start processes or sockets need a Qt application object; the first such test makes it.
inline void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}
