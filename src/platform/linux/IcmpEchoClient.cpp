#include "platform/linux/IcmpEchoClient.h"
#include "platform/EventServing.h"

#include "platform/RealClock.h"
#include "core/diag/Diag.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Adds the data as big-endian 16-bit words, an odd last byte counting as the high half, and
// returns the complement in network byte order, ready to store. The checksum field inside the data
// must still be zero.
quint16 Checksum(const unsigned char* data, size_t length)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (length & 1)
        sum += quint32(data[length - 1]) << 8;
    // Carries above 16 bits are added back until none is left: 0x1fffe becomes 0xfffe + 1 =
    // 0xffff.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return htons(quint16(~sum));
}
} // namespace

IcmpEchoClient::IcmpEchoClient(RealClock& clock)
    : clock_(clock)
    , id_(quint16(getpid() & 0xffff))
{
}

IcmpEchoClient::~IcmpEchoClient()
{
    if (fd_ >= 0)
        close(fd_);
}

bool IcmpEchoClient::Open()
{
    if (fd_ >= 0)
        return true;
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    datagram_ = fd_ >= 0;
    if (fd_ < 0)
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (fd_ < 0) {
        const int why = errno;
        WriteLog(QStringLiteral("ICMP: no socket: %1").arg(QString::fromLocal8Bit(strerror(why))));
        error_ = QStringLiteral("нет ICMP-сокета (%1)").arg(QString::fromLocal8Bit(strerror(why)));
        if (why == EPERM || why == EACCES) {
            // A normal user gets an ICMP socket only where the system lets the user's group have one.
            QFile range(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
            const QString groups = range.open(QIODevice::ReadOnly)
                                       ? QString::fromLatin1(range.read(64)).simplified().replace(u'\t', u' ')
                                       : QString();
            error_ = QStringLiteral("системный параметр net.ipv4.ping_group_range (%1) не разрешает группе "
                                    "пользователя (%2) ICMP-сокеты, а другие требуют прав администратора (root)")
                         .arg(groups.isEmpty() ? QStringLiteral("?") : groups)
                         .arg(getegid());
        }
    }
    return fd_ >= 0;
}

EchoClient::Echo IcmpEchoClient::Send(const QString& host, int timeoutMs)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, host.toLatin1().constData(), &target.sin_addr) != 1 || !Open())
        return Echo::Error;

    alignas(8) unsigned char packet[sizeof(icmphdr) + PayloadSize] = {};
    auto* header = reinterpret_cast<icmphdr*>(packet);
    header->type = ICMP_ECHO;
    header->un.echo.id = htons(id_);
    header->un.echo.sequence = htons(++sequence_);
    for (int i = 0; i < PayloadSize; ++i)
        packet[sizeof(icmphdr) + i] = static_cast<unsigned char>(i);
    header->checksum = Checksum(packet, sizeof packet);
    if (sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) < 0) {
        // No route or the link is down: the request goes unanswered, like a lost one.
        WriteLog(QStringLiteral("ICMP: send: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        clock_.SleepMs(timeoutMs);
        return Echo::Miss;
    }

    // The time-out is program time; a floor keeps scaled-down test runs from missing a prompt reply.
    const int limit = qMax(20, clock_.RealMs(timeoutMs));
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < limit) {
        pollfd p{fd_, POLLIN, 0};
        const int wait = int(qMin<qint64>(20, limit - elapsed.elapsed()));
        if (poll(&p, 1, qMax(0, wait)) > 0) {
            alignas(8) unsigned char reply[1500];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(fd_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n <= 0 || from.sin_addr.s_addr != target.sin_addr.s_addr)
                continue;
            size_t offset = 0;
            if (!datagram_) {
                const auto* ip = reinterpret_cast<const iphdr*>(reply);
                offset = size_t(ip->ihl) * 4;
            }
            if (size_t(n) < offset + sizeof(icmphdr))
                continue;
            const auto* answer = reinterpret_cast<const icmphdr*>(reply + offset);
            // An unprivileged socket gets the kernel's own identifier: only the sequence tells.
            if (answer->type == ICMP_ECHOREPLY && ntohs(answer->un.echo.sequence) == sequence_ &&
                (datagram_ || ntohs(answer->un.echo.id) == id_) && size_t(n) > offset + sizeof(icmphdr))
                return Echo::Reply;
        }
        EventServing::Serve(5);
    }
    return Echo::Miss;
}
