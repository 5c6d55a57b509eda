#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>

// A bare read-only TFTP responder on loopback for tests that need a terminal to fetch files: read
// requests for the bare names in one folder, 512-byte blocks from the listening socket, a block sent
// again after 500 ms without its ACK. Options of the request are ignored. Runs on a thread of its own.
class TinyTftpServer
{
public:
    explicit TinyTftpServer(const QString& folder, const char* address = "127.0.0.1")
        : folder_(folder)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = 0;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~TinyTftpServer()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    quint16 Port() const { return port_; }
    // Names whose transfer ended with the last block acknowledged.
    QStringList Served() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return served_;
    }

private:
    void SendTo(const QByteArray& packet, const sockaddr_in& peer)
    {
        ::sendto(fd_, packet.constData(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    }
    static QByteArray Data(quint16 block, const QByteArray& bytes)
    {
        QByteArray p(4, '\0');
        p[1] = 3;
        p[2] = char(block >> 8);
        p[3] = char(block & 0xff);
        return p + bytes;
    }
    void Loop()
    {
        QByteArray file, name;
        sockaddr_in peer{};
        quint16 block = 0;
        bool active = false;
        int quiet = 0;
        char buf[1024];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                if (active && ++quiet >= 5) {  // 500 ms without an ACK: the block again
                    quiet = 0;
                    SendTo(Data(block, file.mid(qsizetype(block - 1) * 512, 512)), peer);
                }
                continue;
            }
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 4)
                continue;
            const int op = (uchar(buf[0]) << 8) | uchar(buf[1]);
            if (op == 1) {
                name = QByteArray(buf + 2);
                QFile f(QDir(folder_).filePath(QString::fromLatin1(name)));
                if (name.contains('/') || !f.open(QIODevice::ReadOnly))
                    continue;  // no ERROR packets: the client times out
                file = f.readAll();
                peer = from;
                block = 1;
                active = true;
                quiet = 0;
                SendTo(Data(block, file.left(512)), peer);
            } else if (op == 4 && active && from.sin_port == peer.sin_port) {
                const quint16 acked = quint16((uchar(buf[2]) << 8) | uchar(buf[3]));
                if (acked != block)
                    continue;
                quiet = 0;
                if (qsizetype(block) * 512 > file.size()) {
                    active = false;
                    std::lock_guard<std::mutex> lock(mutex_);
                    served_ << QString::fromLatin1(name);
                    continue;
                }
                ++block;
                SendTo(Data(block, file.mid(qsizetype(block - 1) * 512, 512)), peer);
            }
        }
    }

    QString folder_;
    int fd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    QStringList served_;
};
