#pragma once

#include "core/update/tftp/TftpServer.h"

#include <QObject>
#include <QString>
#include <functional>

#include <sys/socket.h>

class QSocketNotifier;

// A TFTP peer as the socket layer has it (sockaddr) and as the server names it (TftpPeer). The text is
// built once per new sender, so a transfer, which hears one client, converts no address per packet.
class TftpPeerCache
{
public:
    // The peer for this sender: the cached one when it is the same sender as last time.
    const TftpPeer& Peer(const sockaddr_storage& from, socklen_t length);
    // The sender address of `peer` if it is the cached peer; nullptr otherwise.
    const sockaddr_storage* Address(const TftpPeer& peer, socklen_t* length) const;

    static TftpPeer MakePeer(const sockaddr_storage& from);
    // `peer` as a socket address of `family` (AF_INET or AF_INET6); false when its text is no address
    // of that family.
    static bool ToAddress(const TftpPeer& peer, int family, sockaddr_storage* to, socklen_t* length);
    static bool Same(const sockaddr_storage& a, const sockaddr_storage& b);

private:
    sockaddr_storage address_{};
    socklen_t length_ = 0;
    TftpPeer peer_;
};

// The TFTP server's UDP socket on a raw descriptor: bound to one address and port, every datagram
// waiting is read into one buffer and handed on (no copy, no allocation); sends go out at once. Used
// by the update's server and by the listening socket of `kmctl tftp-serve`.
class TftpSocket : public QObject
{
    Q_OBJECT
public:
    using Receiver = std::function<void(const QByteArray& bytes, const TftpPeer& from)>;

    explicit TftpSocket(QObject* parent = nullptr);
    ~TftpSocket() override;

    // Binds (replacing an earlier binding); false with the system's message in `error`.
    bool Bind(const QString& address, quint16 port, QString* error);
    void Close();
    bool IsBound() const { return fd_ >= 0; }
    quint16 Port() const;
    void Send(const QByteArray& bytes, const TftpPeer& to);
    // Called for every datagram received; may close the socket.
    void SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

    // A new UDP socket bound to `address` and `port`; -1 with the message in `error`.
    static int OpenBound(const QString& address, quint16 port, QString* error);

private:
    void ReadPending();

    int fd_ = -1;
    int family_ = AF_INET;
    QSocketNotifier* notifier_ = nullptr;
    Receiver receiver_;
    TftpPeerCache peers_;
    char buffer_[2048]; // larger than any TFTP datagram (516 bytes, a read request with options)
};
