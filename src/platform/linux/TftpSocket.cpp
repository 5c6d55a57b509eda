#include "platform/linux/TftpSocket.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

namespace {

// The most datagrams read in one wake-up: a flood cannot hold the event loop.
constexpr int kReadsPerWakeUp = 64;

} // namespace

bool TftpPeerCache::Same(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0 &&
               x.sin6_scope_id == y.sin6_scope_id;
    }
    return false;
}

TftpPeer TftpPeerCache::MakePeer(const sockaddr_storage& from)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (from.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(from);
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        return {QString::fromLatin1(text), ntohs(a.sin_port)};
    }
    const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
    // IPv4 peers of a dual-stack socket come as ::ffff:a.b.c.d; the user knows them as a.b.c.d.
    if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr))
        inet_ntop(AF_INET, &a.sin6_addr.s6_addr[12], text, sizeof text);
    else
        inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    return {QString::fromLatin1(text), ntohs(a.sin6_port)};
}

bool TftpPeerCache::ToAddress(const TftpPeer& peer, int family, sockaddr_storage* to, socklen_t* length)
{
    QHostAddress host(peer.address);
    if (host.isNull())
        return false;
    *to = {};
    if (family == AF_INET) {
        bool v4 = false;
        const quint32 ip4 = host.toIPv4Address(&v4);
        if (!v4)
            return false;
        auto& a = reinterpret_cast<sockaddr_in&>(*to);
        a.sin_family = AF_INET;
        a.sin_port = htons(peer.port);
        a.sin_addr.s_addr = htonl(ip4);
        *length = sizeof a;
        return true;
    }
    auto& a = reinterpret_cast<sockaddr_in6&>(*to);
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(peer.port);
    const Q_IPV6ADDR ip6 = host.toIPv6Address(); // an IPv4 address comes mapped, as the socket wants it
    memcpy(&a.sin6_addr, &ip6, sizeof ip6);
    a.sin6_scope_id = host.scopeId().toUInt();
    *length = sizeof a;
    return true;
}

const TftpPeer& TftpPeerCache::Peer(const sockaddr_storage& from, socklen_t length)
{
    if (length_ == 0 || !Same(from, address_)) {
        address_ = from;
        length_ = length;
        peer_ = MakePeer(from);
    }
    return peer_;
}

const sockaddr_storage* TftpPeerCache::Address(const TftpPeer& peer, socklen_t* length) const
{
    if (length_ == 0 || !(peer == peer_))
        return nullptr;
    *length = length_;
    return &address_;
}

TftpSocket::TftpSocket(QObject* parent)
    : QObject(parent)
{
}

TftpSocket::~TftpSocket()
{
    Close();
}

int TftpSocket::OpenBound(const QString& address, quint16 port, QString* error)
{
    const QHostAddress host(address);
    if (host.isNull()) {
        if (error)
            *error = QStringLiteral("not an IP address: %1").arg(address);
        return -1;
    }
    const int family = host.protocol() == QAbstractSocket::IPv4Protocol ? AF_INET : AF_INET6;
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return -1;
    }
    sockaddr_storage at{};
    socklen_t length = 0;
    TftpPeerCache::ToAddress(TftpPeer{address, port}, family, &at, &length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), length) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

bool TftpSocket::Bind(const QString& address, quint16 port, QString* error)
{
    Close();
    const int fd = OpenBound(address, port, error);
    if (fd < 0)
        return false;
    fd_ = fd;
    sockaddr_storage at{};
    socklen_t length = sizeof at;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
    family_ = at.ss_family;
    notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TftpSocket::ReadPending);
    return true;
}

void TftpSocket::Close()
{
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

quint16 TftpSocket::Port() const
{
    if (fd_ < 0)
        return 0;
    sockaddr_storage at{};
    socklen_t length = sizeof at;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        return 0;
    return TftpPeerCache::MakePeer(at).port;
}

void TftpSocket::Send(const QByteArray& bytes, const TftpPeer& to)
{
    if (fd_ < 0)
        return;
    socklen_t length = 0;
    const sockaddr_storage* cached = peers_.Address(to, &length);
    sockaddr_storage parsed{};
    if (!cached) {
        if (!TftpPeerCache::ToAddress(to, family_, &parsed, &length))
            return;
        cached = &parsed;
    }
    // A datagram that cannot go out now is as good as lost on the wire: the peer retransmits.
    ::sendto(fd_, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(cached),
             length);
}

void TftpSocket::ReadPending()
{
    for (int i = 0; i < kReadsPerWakeUp && fd_ >= 0; ++i) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buffer_, sizeof buffer_, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: all read; an ICMP error reported on the socket is of no use to a server
        }
        if (receiver_)
            receiver_(QByteArray::fromRawData(buffer_, int(n)), peers_.Peer(from, length));
    }
}
