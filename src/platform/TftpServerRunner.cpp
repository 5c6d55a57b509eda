#include "platform/TftpServerRunner.h"

#include "platform/RealClock.h"
#include "core/diag/Diag.h"
#include "platform/linux/TftpSocket.h"

#include <QCoreApplication>

#include <QtEndian>

#include <cerrno>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr quint16 kRrq = 1;

quint16 Opcode(const QByteArray& bytes)
{
    return bytes.size() < 2 ? 0 : quint16((uchar(bytes[0]) << 8) | uchar(bytes[1]));
}

QByteArray BusyPacket()
{
    QByteArray packet(4, Qt::Uninitialized);
    qToBigEndian<quint16>(5, reinterpret_cast<uchar*>(packet.data()));
    qToBigEndian<quint16>(TftpServerRunner::kBusyCode, reinterpret_cast<uchar*>(packet.data()) + 2);
    packet += "Server busy: too many transfers, try again later";
    packet += '\0';
    return packet;
}

} // namespace

struct TftpServerRunner::Transfer
{
    Transfer(TftpFileSource& files, TftpServer::Options options)
        : server(files, options)
    {
    }
    ~Transfer()
    {
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            ::close(fd);
    }

    TftpServer server;
    int fd = -1;
    sockaddr_storage client{};
    socklen_t clientLength = 0;
    TftpPeer clientPeer;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    // The client has its file; the transfer only waits for a repeated last ACK.
    std::atomic<bool> lingering{false};
};

TftpServerRunner::TftpServerRunner(TftpFileSource& files, TftpServer::Options options, RealClock& clock,
                                   QObject* parent)
    : QObject(parent)
    , files_(files)
    , options_(options)
    , clock_(clock)
{
    options_.standalone = true;
}

TftpServerRunner::~TftpServerRunner()
{
    if (socket_)
        socket_->Close();
    EndTransfers();
}

bool TftpServerRunner::BindPort(const QString& address, quint16 port, QString* error)
{
    if (socket_)
        socket_->Close();
    else
        socket_ = new TftpSocket(this);
    if (!socket_->Bind(address, port, error))
        return false;
    address_ = address;
    socket_->SetReceiver([this](const QByteArray& bytes, const TftpPeer& from) {
        // Only read requests come to the listening port; anything else belongs to no transfer here.
        if (Opcode(bytes) == kRrq)
            ReadRequest(bytes, from);
    });
    return true;
}

bool TftpServerRunner::Bind(const QString& address)
{
    for (quint16 port = kFirstPort; port < kPortLimit; port += kPortStep) {
        QString error;
        if (BindPort(address, port, &error))
            return true;
        WriteLog(QStringLiteral("Не удалось запустить tftp-сервер (%1:%2).\nНеобходимо закрыть аналогичные программы.\n"
                                "Ошибка: %3")
                     .arg(address)
                     .arg(port)
                     .arg(error));
    }
    Q_EMIT BindFailed();
    return false;
}

bool TftpServerRunner::IsBound() const
{
    return socket_ && socket_->IsBound();
}

quint16 TftpServerRunner::Port() const
{
    return socket_ ? socket_->Port() : 0;
}

void TftpServerRunner::EndTransfers()
{
    for (auto& t : transfers_) {
        t->stop = true;
        // Wakes the thread out of its receive; it sees the stop and ends.
        ::shutdown(t->fd, SHUT_RDWR);
    }
    transfers_.clear(); // joins every thread
}

void TftpServerRunner::Close()
{
    if (socket_)
        socket_->Close();
    EndTransfers();
    // What the transfers reported before they ended is still told (a client may have its file and
    // have the server stopped before the event loop came round to the report).
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TftpServerRunner::Deliver(TftpOutput& out)
{
    for (const QString& line : out.log)
        WriteLog(line);
    if (out.progress)
        Q_EMIT ProgressChanged(out.progress->maximum, out.progress->position);
    if (out.finished)
        Q_EMIT TransferFinished(*out.finished);
    if (out.failure)
        Q_EMIT Failed(*out.failure);
}

void TftpServerRunner::ReadRequest(const QByteArray& bytes, const TftpPeer& from)
{
    Reap();
    // A client repeating its request while its transfer runs: that transfer's timer resends block 1.
    int running = 0, ofClient = 0;
    for (const auto& t : transfers_) {
        if (t->done || t->stop)
            continue;
        if (t->clientPeer == from && !t->lingering)
            return;
        ++running;
        ofClient += t->clientPeer.address == from.address;
    }
    // A transfer that has delivered its file only waits in case its closing block was lost: the oldest
    // such one makes room for a new request rather than the request being refused (a client fetches
    // its files one after another, each leaving a wait behind).
    const auto makeRoom = [this, &from](bool sameClient) {
        for (const auto& t : transfers_)
            if (!t->done && !t->stop && t->lingering && (!sameClient || t->clientPeer.address == from.address)) {
                t->stop = true;
                ::shutdown(t->fd, SHUT_RDWR);
                return true;
            }
        return false;
    };
    if (ofClient >= kMaxTransfersPerClient && makeRoom(true)) {
        --ofClient;
        --running;
    }
    if (running >= kMaxTransfers && makeRoom(false))
        --running;
    if (running >= kMaxTransfers || ofClient >= kMaxTransfersPerClient) {
        // Told at once, from the port it asked: its client stops instead of waiting out its time-out.
        socket_->Send(BusyPacket(), from);
        if (options_.logLines)
            WriteLog(QStringLiteral("tftp: request from %1:%2 refused, %3 transfers run (%4 for that address)")
                         .arg(from.address)
                         .arg(from.port)
                         .arg(running)
                         .arg(ofClient));
        return;
    }
    auto t = std::make_unique<Transfer>(files_, options_);
    TftpOutput out = t->server.HandleDatagram(bytes, from, clock_.NowMs());
    if (!t->server.TransferActive()) {
        // Refused: a missing file, a name with path parts, a file too large (which the client hears).
        for (const TftpDatagram& d : out.datagrams)
            socket_->Send(d.bytes, d.to);
        Deliver(out);
        return;
    }
    QString error;
    t->fd = TftpSocket::OpenBound(address_, 0, &error);
    sockaddr_storage at{};
    socklen_t length = sizeof at;
    if (t->fd >= 0)
        ::getsockname(t->fd, reinterpret_cast<sockaddr*>(&at), &length);
    if (t->fd < 0 || !TftpPeerCache::ToAddress(from, at.ss_family, &t->client, &t->clientLength)) {
        WriteLog(QStringLiteral("tftp: no socket for the transfer to %1:%2: %3").arg(from.address).arg(from.port).arg(error));
        return;
    }
    t->clientPeer = from;
    // Waits for the client no longer than the retransmission interval; the timer runs on timeouts.
    const int waitMs = qMax(1, clock_.RealMs(int(TftpServer::kRetransmitMs)));
    const timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(t->fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    for (const TftpDatagram& d : out.datagrams)
        ::sendto(t->fd, d.bytes.constData(), size_t(d.bytes.size()), 0, reinterpret_cast<const sockaddr*>(&t->client),
                 t->clientLength);
    Deliver(out);
    Transfer& ref = *t;
    transfers_.push_back(std::move(t));
    ref.thread = std::thread([this, &ref] { Run(ref); });
}

void TftpServerRunner::Reap()
{
    const auto before = transfers_.size();
    transfers_.remove_if([](const std::unique_ptr<Transfer>& t) { return t->done.load(); });
    // The threads' heaps keep what their transfers freed: handed back once nothing runs.
    if (transfers_.empty() && before > 0)
        ::malloc_trim(0);
}

// The transfer's own loop, on its thread. It touches only its Transfer; what the program must hear
// goes to the runner's thread as queued calls.
void TftpServerRunner::Run(Transfer& t)
{
    char buffer[2048];
    TftpPeerCache strangers;
    const auto post = [this](TftpOutput& out) {
        if (out.log.isEmpty() && !out.progress && !out.finished && !out.failure)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, log = out.log, progress = out.progress, finished = out.finished, failure = out.failure] {
                TftpOutput o;
                o.log = log;
                o.progress = progress;
                o.finished = finished;
                o.failure = failure;
                Deliver(o);
            },
            Qt::QueuedConnection);
    };
    while (!t.stop.load(std::memory_order_relaxed)) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(t.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (t.stop.load(std::memory_order_relaxed))
            break;
        qint64 now = clock_.NowMs();
        TftpOutput out;
        bool fromClient = false;
        if (n >= 0) {
            fromClient = TftpPeerCache::Same(from, t.client);
            out = t.server.HandleDatagram(QByteArray::fromRawData(buffer, int(n)),
                                          fromClient ? t.clientPeer : strangers.Peer(from, length), now);
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The wait ran out. A timer due a little later still (the wait started after the block
            // went out) is waited for exactly.
            std::optional<qint64> due = t.server.Deadline();
            if (!due)
                due = t.server.LingerUntil();
            if (!due)
                break;
            if (now < *due) {
                pollfd p{t.fd, POLLIN, 0};
                if (::poll(&p, 1, clock_.RealMs(int(qMin<qint64>(*due - now, 1 << 30))) + 1) > 0)
                    continue;
                now = clock_.NowMs();
            }
            out = t.server.OnTimer(now);
        } else {
            break;
        }
        const auto send = [&](const TftpOutput& o) {
            for (const TftpDatagram& d : o.datagrams) {
                const bool toClient = d.to == t.clientPeer;
                ::sendto(t.fd, d.bytes.constData(), size_t(d.bytes.size()), 0,
                         reinterpret_cast<const sockaddr*>(toClient ? &t.client : &from),
                         toClient ? t.clientLength : length);
            }
        };
        // Reported before the client can have the block: once it has the file, the report is queued.
        post(out);
        send(out);
        if (n >= 0 && !fromClient && t.server.Deadline() && now >= *t.server.Deadline()) {
            // Strangers keep the receive from running out: the timer is served here then.
            TftpOutput timer = t.server.OnTimer(now);
            post(timer);
            send(timer);
        }
        if (!t.server.Busy(now))
            break;
        t.lingering = !t.server.TransferActive();
    }
    t.done = true;
    // Joined and freed by the runner's thread as soon as it comes round.
    QMetaObject::invokeMethod(this, [this] { Reap(); }, Qt::QueuedConnection);
}
