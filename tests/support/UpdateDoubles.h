#pragma once

#include "core/update/UpdateIo.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <optional>

// Records what the update does with its telnet connection.
class FakeTelnetLink : public TelnetLink
{
public:
    void Open(const QString& host, quint16 port) override
    {
        opens << QStringLiteral("%1:%2").arg(host).arg(port);
        open = true;
    }
    void Close() override
    {
        open = false;
        ++closes;
    }
    void Send(const QByteArray& bytes) override { sent << bytes; }

    QStringList opens;
    QList<QByteArray> sent;
    int closes = 0;
    bool open = false;
};

// The TFTP server's socket: ports listed in `taken` refuse to bind; every datagram sent is kept.
class FakeDatagramEndpoint : public DatagramEndpoint
{
public:
    bool Bind(const QString& address, quint16 port, QString* error) override
    {
        binds << QStringLiteral("%1:%2").arg(address).arg(port);
        if (taken.contains(port) || takeAll) {
            if (error)
                *error = QStringLiteral("address in use");
            return false;
        }
        bound = port;
        return true;
    }
    void Close() override { bound = 0; }
    void Send(const QByteArray& bytes, const TftpPeer& to) override { sent << qMakePair(bytes, to); }

    QStringList binds;
    QSet<quint16> taken;
    bool takeAll = false;
    quint16 bound = 0;
    QList<QPair<QByteArray, TftpPeer>> sent;
};

// The timer as a value: the deadline it is armed for, if any.
class ManualDeadlineTimer : public DeadlineTimer
{
public:
    void Arm(qint64 deadlineMs) override { at = deadlineMs; }
    void Cancel() override { at.reset(); }
    std::optional<qint64> at;
};

// The event loop's queue of web steps as a count: the test runs what was posted, as the loop would once
// the caller of Post has returned.
class ManualWebSteps : public WebStepQueue
{
public:
    void Post() override { ++posted; }
    int posted = 0;
};

// The update page's status line and progress bar as a record.
class RecordingUpdateView : public UpdateView
{
public:
    void SetStatus(const QString& text) override { status = text; }
    void SetProgress(int max, int pos) override
    {
        maximum = max;
        position = pos;
    }
    void SetProgressVisible(bool v) override { visible = v; }
    void SetStep(int number, int count, const QString& title) override
    {
        steps << QStringLiteral("%1/%2 %3").arg(number).arg(count).arg(title);
    }
    void SetTimeLeft(int seconds) override { timeLeft = seconds; }
    void SetVersions(const QString& b, const QString& a) override
    {
        before = b;
        after = a;
    }
    QStringList steps; // "3/5 title", in the order shown
    int timeLeft = -1;
    QString before, after;
    QString status;
    int maximum = 0;
    int position = 0;
    bool visible = false;
};
