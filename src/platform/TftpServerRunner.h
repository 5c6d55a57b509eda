#pragma once

#include "update/TftpServer.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

class QTimer;
class QUdpSocket;
class RealClock;

// The TFTP server on the wire: one UDP socket bound to the PC address, the retransmission timer on the
// session clock, and the state machine between them. Datagrams and timer ticks go into the machine;
// what it sends leaves from the same socket; the rest comes out as signals for the page or the verb.
// When the machine stops (a failure of the update), the socket is closed.
class TftpServerRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = 50100;
    static constexpr quint16 kPortStep = 10;
    static constexpr quint16 kPortLimit = 50200; // ports 50100, 50110 ... 50190

    // A datagram sender as the server and the log name it: IPv4 peers of a dual-stack socket come as
    // ::ffff:a.b.c.d, the user wants a.b.c.d.
    static QString PeerText(const QHostAddress& sender);

    TftpServerRunner(TftpServer& server, RealClock& clock, QObject* parent = nullptr);
    ~TftpServerRunner() override;

    // Binds the PC address on the first free port of 50100, 50110 ... 50190 and starts serving. Each
    // port that refuses is written to the log; false (and BindFailed) when none could be bound.
    bool Bind(const QString& address);
    // Binds exactly this port (0: any free port); false with the socket's message in `error`.
    bool BindPort(const QString& address, quint16 port, QString* error = nullptr);
    bool IsBound() const;
    quint16 Port() const;
    // Deactivates: the socket is closed, the timer stopped and the machine stopped.
    void Close();

    TftpServer& Server() { return server_; }

Q_SIGNALS:
    void BindFailed();
    void StatusChanged(const QString& text);
    void ProgressChanged(int maximum, int position);
    void Failed(const TftpFailure& failure);
    void TransferFinished(const TftpTransfer& transfer);

private:
    void CloseSocket();
    void ReadPending();
    void TimerFired();
    void Apply(TftpOutput& out);
    void ArmTimer();

    TftpServer& server_;
    RealClock& clock_;
    QUdpSocket* socket_ = nullptr;
    QTimer* timer_ = nullptr;
    // The last peer's address as the machine saw it, kept parsed: a transfer talks to one client.
    QString peerText_;
    QHostAddress peerAddress_;
    char buffer_[2048]; // larger than any TFTP datagram (516 bytes, a read request with options)
};
