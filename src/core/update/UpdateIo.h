#pragma once

#include "core/update/tftp/TftpServer.h"

#include <QByteArray>
#include <QString>

// The narrow ends of the outside world that an update drives. The platform implements them over real
// sockets and timers; tests over recorders. Events come back by calling UpdateRun's On... operations.

// The raw telnet connection to the terminal (no option negotiation). Open is asynchronous: the
// connection reports back through UpdateRun::OnTelnetConnected or OnTelnetError.
class TelnetLink
{
public:
    virtual ~TelnetLink() = default;
    virtual void Open(const QString& host, quint16 port) = 0;
    // Closes without reporting anything back.
    virtual void Close() = 0;
    virtual void Send(const QByteArray& bytes) = 0;
};

// The kinds of telnet socket error, numbered as the log names them.
enum class TelnetErrorKind { General = 0, Send = 1, Receive = 2, Connect = 3, Disconnect = 4, Accept = 5, Lookup = 6 };

// The UDP socket of the TFTP server. Datagrams come back through UpdateRun::OnDatagram.
class DatagramEndpoint
{
public:
    virtual ~DatagramEndpoint() = default;
    // Binds (replacing an earlier binding); false with the socket's message in `error`.
    virtual bool Bind(const QString& address, quint16 port, QString* error) = 0;
    virtual void Close() = 0;
    virtual void Send(const QByteArray& bytes, const TftpPeer& to) = 0;
};

// One timer for all the update's deadlines: UpdateRun arms it for its earliest deadline (program time
// of the session clock) and the front end calls UpdateRun::OnTimer when it fires. Firing early is
// harmless: the run then re-arms for what is due.
class DeadlineTimer
{
public:
    virtual ~DeadlineTimer() = default;
    virtual void Arm(qint64 deadlineMs) = 0;
    virtual void Cancel() = 0;
};

// The web steps of an update (telnet switched on through the web forms, the factory reset) block while
// their requests run, so the run never runs one inside another event: Post asks the front end to call
// UpdateRun::OnWebStep from its event loop, once the caller of Post has returned. A call that comes after
// the run has moved on (it was stopped meanwhile) does nothing.
class WebStepQueue
{
public:
    virtual ~WebStepQueue() = default;
    virtual void Post() = 0;
};

// What the update page shows: the status line LBild and the progress bar ProgressSend, and beside them
// the step in hand, the time left in a fixed wait and, at the end, the versions before and after.
class UpdateView
{
public:
    virtual ~UpdateView() = default;
    virtual void SetStatus(const QString& text) = 0;
    virtual void SetProgress(int maximum, int position) = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    // Step `number` of `count` (from 1), with its title.
    virtual void SetStep(int number, int count, const QString& title) = 0;
    // Seconds left in a wait of fixed length; below 0 when none runs.
    virtual void SetTimeLeft(int seconds) = 0;
    // The update is finished: the firmware the terminal had and the one that was written into it.
    virtual void SetVersions(const QString& before, const QString& after) = 0;
};
