#pragma once

#include "core/update/tftp/TftpServer.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <list>
#include <memory>
#include <thread>

class RealClock;
class TftpSocket;

// `kmctl tftp-serve` on the wire: the listening socket takes read requests from any client; each
// accepted request gets a transfer of its own, on a new port (the transfer ID, as TFTP intends), with
// its own state machine, run by a thread of its own on blocking sockets: several clients are served at
// once, and a block costs one receive and one send. A transfer hears only its client; it ends when
// the client has the file (and the wait for a repeated last ACK is over) or gave up.
//
// Transfers are capped, overall and per client address, so a flood of read requests costs a bounded
// number of threads, descriptors and buffers: a request over a cap is answered with an ERROR saying the
// server is busy, and a client at another address is still served. A transfer that ends is reaped
// (thread joined, buffers freed) as soon as the runner's thread comes round, not at the next request.
class TftpServerRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = 50100;
    static constexpr quint16 kPortStep = 10;
    static constexpr quint16 kPortLimit = 50200; // ports 50100, 50110 ... 50190
    static constexpr int kMaxTransfers = 32;
    static constexpr int kMaxTransfersPerClient = 4;
    static constexpr quint16 kBusyCode = 0; // "not defined, see the message"

    TftpServerRunner(TftpFileSource& files, TftpServer::Options options, RealClock& clock, QObject* parent = nullptr);
    ~TftpServerRunner() override;

    // Binds the address on the first free port of 50100, 50110 ... 50190 and starts serving. Each port
    // that refuses is written to the log; false (and BindFailed) when none could be bound.
    bool Bind(const QString& address);
    // Binds exactly this port (0: any free port); false with the socket's message in `error`.
    bool BindPort(const QString& address, quint16 port, QString* error = nullptr);
    bool IsBound() const;
    quint16 Port() const;
    // Transfers whose threads have not been reaped yet.
    int Transfers() const { return int(transfers_.size()); }
    // Stops serving: the listening socket closes, running transfers end and their threads are joined;
    // what they reported meanwhile is signalled before Close returns.
    void Close();

Q_SIGNALS:
    void BindFailed();
    void ProgressChanged(int maximum, int position);
    void Failed(const TftpFailure& failure);
    void TransferFinished(const TftpTransfer& transfer);

private:
    struct Transfer;

    void ReadRequest(const QByteArray& bytes, const TftpPeer& from);
    void Run(Transfer& t);
    void Deliver(TftpOutput& out);
    void Reap();
    void EndTransfers();

    TftpFileSource& files_;
    TftpServer::Options options_;
    RealClock& clock_;
    TftpSocket* socket_ = nullptr;
    QString address_;
    std::list<std::unique_ptr<Transfer>> transfers_;
};
