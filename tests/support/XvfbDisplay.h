#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// A virtual X display of the test's own: Xvfb picks a free display number itself and reports it once it
// accepts connections, so tests running beside each other never share one. Local socket only.
class XvfbDisplay
{
public:
    // False (with `why`) when Xvfb is not installed or did not come up.
    bool Start(QString& why)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            why = QStringLiteral("Xvfb is not installed");
            return false;
        }
        // -noreset: the server stays as it is when its last client leaves.
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!server_.waitForStarted(5000)) {
            why = server_.errorString();
            return false;
        }
        QByteArray said;
        QElapsedTimer t;
        t.start();
        while (!said.contains('\n') && t.elapsed() < 20000 && server_.state() == QProcess::Running)
            if (server_.waitForReadyRead(200))
                said += server_.readAllStandardOutput();
        bool ok = false;
        const int number = said.trimmed().toInt(&ok);
        if (!ok) {
            why = QStringLiteral("Xvfb reported no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
            Stop();
            return false;
        }
        name_ = QStringLiteral(":%1").arg(number);
        return true;
    }
    QString Name() const { return name_; }
    // Ends the X server: every client's connection breaks.
    void Stop()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
    ~XvfbDisplay() { Stop(); }

private:
    QProcess server_;
    QString name_;
};
