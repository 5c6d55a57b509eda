/*
 * Downloads one file over TFTP in octet mode, acknowledging each block and collecting the data in
 * memory. Fetch sends the request, OnReadyRead drives the transfer, and the timer repeats the last
 * packet when nothing new arrives. Every outcome goes through Finish, which reports it to the
 * callback.
 */
#include "SimTftpClient.h"

#include <QFile>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr int kRetryMs = 1000;
constexpr int kTries = 5;

// Both numbers go out high byte first: Packet(4, 300) gives the bytes 0, 4, 1, 44.
QByteArray Packet(quint16 opcode, quint16 number)
{
    const char b[4] = {char(opcode >> 8), char(opcode), char(number >> 8), char(number)};
    return QByteArray(b, 4);
}

} // namespace

SimTftpClient::SimTftpClient(QObject* parent)
    : QObject(parent)
    , socket_(new QUdpSocket(this))
    , timer_(new QTimer(this))
{
    timer_->setInterval(kRetryMs);
    connect(timer_, &QTimer::timeout, this, &SimTftpClient::Resend);
    connect(socket_, &QUdpSocket::readyRead, this, &SimTftpClient::OnReadyRead);
}

bool SimTftpClient::SystemSendsFrom(const QHostAddress& local, const QString& host, quint16 port)
{
    QUdpSocket probe; // connecting a UDP socket picks the source address and sends nothing
    probe.connectToHost(QHostAddress(host), port);
    return probe.waitForConnected(1000) && probe.localAddress().isEqual(local, QHostAddress::ConvertV4MappedToIPv4);
}

void SimTftpClient::Fetch(const QHostAddress& local, const QString& name, const QString& file, const QString& host,
                          quint16 port, std::function<void(bool, const QString&)> done)
{
    done_ = std::move(done);
    file_ = file;
    server_ = QHostAddress(host);
    serverPort_ = port;
    if (!socket_->bind(local, 0)) {
        // Deferred to the event loop so that the callback never runs inside Fetch().
        QTimer::singleShot(0, this, [this] { Finish(false, QStringLiteral("tftp: bind: ") + socket_->errorString()); });
        return;
    }
    last_ = Packet(1, 0).left(2) + name.toLatin1() + '\0' + "octet" + '\0';
    socket_->writeDatagram(last_, server_, serverPort_);
    timer_->start();
}

void SimTftpClient::Resend()
{
    // Counting from 0, four timeouts resend and the fifth gives up, about five seconds after the
    // last new block.
    if (++tries_ >= kTries) {
        Finish(false, QStringLiteral("tftp: timeout"));
        return;
    }
    socket_->writeDatagram(last_, server_, serverPort_);
}

void SimTftpClient::OnReadyRead()
{
    while (done_ && socket_->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 port = 0;
        QByteArray d(int(qMax<qint64>(socket_->pendingDatagramSize(), 0)), Qt::Uninitialized);
        socket_->readDatagram(d.data(), d.size(), &from, &port);
        const bool fromServer = from.isEqual(server_, QHostAddress::ConvertV4MappedToIPv4);
        // A TFTP server answers from a port of its own choosing, so any port is accepted until the
        // first data block fixes it. Strangers get error 5 and the transfer continues.
        if (!fromServer || (pinned_ && port != serverPort_)) {
            socket_->writeDatagram(Packet(5, 5) + "Unknown transfer ID" + '\0', from, port);
            continue;
        }
        if (d.size() < 4)
            continue;
        const quint16 opcode = quint16((uchar(d[0]) << 8) | uchar(d[1]));
        const quint16 block = quint16((uchar(d[2]) << 8) | uchar(d[3]));
        if (opcode == 5) {
            Finish(false, QStringLiteral("tftp: server error: (%1) %2").arg(block).arg(QString::fromLatin1(d.mid(4))));
            return;
        }
        if (opcode != 3)
            continue;
        if (!pinned_) {
            pinned_ = true;
            serverPort_ = port;
        }
        // The cast keeps the comparison in 16 bits, so the number before block 0 is 65535 and not
        // -1.
        if (block == quint16(expected_ - 1)) { // our ACK got lost: the server sent the block again
            socket_->writeDatagram(last_, server_, serverPort_);
            continue;
        }
        if (block != expected_)
            continue;
        data_ += d.mid(4);
        last_ = Packet(4, block);
        socket_->writeDatagram(last_, server_, serverPort_);
        ++expected_;
        tries_ = 0;
        timer_->start();
        // A block with under 512 data bytes is the last. A 1024-byte file therefore ends with an
        // empty third block. The file is opened only now, so a broken transfer leaves it
        // untouched.
        if (d.size() < 4 + 512) {
            QFile f(file_);
            const bool written = f.open(QIODevice::WriteOnly) && f.write(data_) == data_.size();
            Finish(written, written ? QString() : QStringLiteral("tftp: can't write ") + file_);
            return;
        }
    }
}

void SimTftpClient::Finish(bool ok, const QString& text)
{
    timer_->stop();
    socket_->close();
    // Emptied before the call, so the callback runs at most once.
    if (auto done = std::exchange(done_, nullptr))
        done(ok, text);
}
