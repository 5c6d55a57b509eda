#include "update/TftpServer.h"

#include "update/Packages.h"

#include <QtEndian>

namespace {

constexpr quint16 kRrq = 1;
constexpr quint16 kData = 3;
constexpr quint16 kAck = 4;

quint16 Word(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
}

// The file name runs from offset 2 to the first zero byte or the end of the datagram, one byte per
// character; the mode and any options after it are not read.
QString RequestedName(const QByteArray& bytes)
{
    const int end = bytes.indexOf('\0', 2);
    return QString::fromLatin1(bytes.constData() + 2, (end < 0 ? bytes.size() : end) - 2);
}

} // namespace

TftpServer::TftpServer(TftpFileSource& files)
    : TftpServer(files, Options())
{
}

TftpServer::TftpServer(TftpFileSource& files, Options options)
    : files_(files)
    , options_(options)
{
}

void TftpServer::Reset()
{
    stopped_ = false;
    active_ = false;
    name_.clear();
    data_ = QByteArray();
    block_ = 0;
    offset_ = 0;
    timeouts_ = 0;
    progress_ = {};
    deadline_.reset();
    retransmissions_ = 0;
}

void TftpServer::Stop()
{
    stopped_ = true;
    active_ = false;
    deadline_.reset();
}

void TftpServer::Log(TftpOutput& out, const QString& line) const
{
    if (options_.logLines)
        out.log << line;
}

QByteArray TftpServer::DataPacket(quint16 block) const
{
    const qint64 from = qint64(block - 1) * kBlockSize;
    const qint64 count = from < data_.size() ? qMin<qint64>(kBlockSize, data_.size() - from) : 0;
    QByteArray packet(4 + int(count), Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(packet.data());
    qToBigEndian<quint16>(kData, p);
    qToBigEndian<quint16>(block, p + 2);
    if (count > 0)
        memcpy(p + 4, data_.constData() + from, size_t(count));
    return packet;
}

void TftpServer::Advance(TftpOutput& out)
{
    // Each block sent in answer to the client moves the bar by one block; retransmissions do not.
    progress_.position = int(qMin<qint64>(qint64(progress_.position) + kBlockSize, progress_.maximum));
    out.progress = progress_;
}

void TftpServer::Fail(TftpOutput& out, TftpFailure failure)
{
    active_ = false;
    deadline_.reset();
    out.timer = TftpOutput::Timer::Stop;
    if (!options_.standalone)
        stopped_ = true;
    out.failure = std::move(failure);
}

TftpOutput TftpServer::HandleDatagram(const QByteArray& bytes, const TftpPeer& peer, qint64 nowMs)
{
    TftpOutput out;
    if (stopped_)
        return out;
    Log(out, QStringLiteral("TrivialFTPUDPRead: start\n"));
    if (bytes.size() < 2)
        return out;
    switch (Word(bytes, 0)) {
    case kRrq:
        return ReadRequest(bytes, peer, nowMs, std::move(out));
    case kAck:
        return Ack(bytes, peer, nowMs, std::move(out));
    default:
        // Write requests, DATA, ERROR and anything else: no answer, no log line.
        return out;
    }
}

TftpOutput TftpServer::ReadRequest(const QByteArray& bytes, const TftpPeer& peer, qint64 nowMs, TftpOutput out)
{
    Log(out, QStringLiteral("TrivialFTPUDPRead: TFTP_RRQ\n"));
    const QString name = RequestedName(bytes);
    // A new request always starts at block 1, also when it cuts into a running transfer.
    active_ = false;
    block_ = 0;
    offset_ = 0;
    deadline_.reset();
    data_ = QByteArray(); // the previous file goes before the next is read: one file in memory at a time
    if (options_.standalone)
        timeouts_ = 0;

    TftpFileSource::File file;
    if (IsBareFileName(name))
        file = files_.Read(name, kMaxFileBytes);
    if (file.status != TftpFileSource::Status::Ok) {
        TftpFailure failure;
        failure.name = name;
        failure.path = files_.PathFor(name);
        failure.caption = QStringLiteral("Ошибка обновления");
        if (file.status == TftpFileSource::Status::TooLarge) {
            failure.kind = TftpFailure::Kind::FileTooLarge;
            failure.text = QStringLiteral("Файл обновления слишком велик для передачи по TFTP (больше %1 байт)")
                               .arg(kMaxFileBytes);
        } else {
            failure.kind = TftpFailure::Kind::FileNotFound;
            failure.text = QStringLiteral("Файл обновления не найден");
        }
        Fail(out, std::move(failure));
        return out;
    }

    name_ = name;
    data_ = file.data;
    block_ = 1;
    progress_ = {int(data_.size()), 0};
    peer_ = peer;
    out.datagrams.push_back({DataPacket(block_), peer});
    Advance(out);
    if (options_.logLines)
        Log(out, QStringLiteral("TrivialFTPUDPRead: send RRQ %1:%2 (send %3)\n")
                     .arg(peer.address)
                     .arg(peer.port)
                     .arg(progress_.position));
    deadline_ = nowMs + kRetransmitMs;
    out.timer = TftpOutput::Timer::Start;
    out.deadlineMs = *deadline_;
    active_ = true;
    startedMs_ = nowMs;
    retransmissions_ = 0;
    return out;
}

TftpOutput TftpServer::Ack(const QByteArray& bytes, const TftpPeer& peer, qint64 nowMs, TftpOutput out)
{
    if (!active_ || bytes.size() < 4 || Word(bytes, 2) != block_)
        return out;
    Log(out, QStringLiteral("TrivialFTPUDPRead: TFTP_ACK\n"));
    ++block_;
    offset_ += kBlockSize;
    if (options_.standalone)
        timeouts_ = 0;
    QByteArray packet;
    if (offset_ < data_.size()) {
        packet = DataPacket(block_);
        Advance(out);
        deadline_ = nowMs + kRetransmitMs;
        out.timer = TftpOutput::Timer::Start;
        out.deadlineMs = *deadline_;
    } else {
        // The last block is acknowledged. One more, empty, block follows: for a file whose size is a
        // multiple of 512 it is what tells the client the file has ended.
        active_ = false;
        offset_ = 0;
        out.status = QStringLiteral("Загружен файл ") + name_;
        packet = DataPacket(block_);
        out.finished = TftpTransfer{name_, data_.size(), nowMs - startedMs_, retransmissions_, peer};
        block_ = 0;
        deadline_.reset();
        out.timer = TftpOutput::Timer::Stop;
    }
    peer_ = peer;
    out.datagrams.push_back({std::move(packet), peer});
    if (options_.logLines)
        Log(out, QStringLiteral("TrivialFTPUDPRead: send ACK %1:%2 (send %3)\n")
                     .arg(peer.address)
                     .arg(peer.port)
                     .arg(progress_.position));
    return out;
}

TftpOutput TftpServer::OnTimer(qint64 nowMs)
{
    TftpOutput out;
    if (stopped_ || !active_ || !deadline_ || nowMs < *deadline_)
        return out;
    Log(out, QStringLiteral("SendBlockTimer: start\n"));
    ++timeouts_;
    ++retransmissions_;
    out.datagrams.push_back({DataPacket(block_), peer_});
    if (options_.logLines)
        Log(out, QStringLiteral("TrivialFTPUDPRead: send block %1:%2 (send %3)\n")
                     .arg(peer_.address)
                     .arg(peer_.port)
                     .arg(progress_.position));
    if (timeouts_ > kTimeoutLimit) {
        TftpFailure failure;
        failure.kind = TftpFailure::Kind::RetransmissionLimit;
        failure.name = name_;
        failure.caption = QStringLiteral("Ошибка загрузки по TFTP");
        failure.text = QStringLiteral("Не удалось загрузить файлы по TFTP\nНеобходимо закрыть программу и "
                                      "попробовать снова");
        failure.deletePackages = true;
        timeouts_ = 0;
        if (options_.standalone)
            block_ = 0;
        Fail(out, std::move(failure));
        return out;
    }
    deadline_ = nowMs + kRetransmitMs;
    out.timer = TftpOutput::Timer::Start;
    out.deadlineMs = *deadline_;
    return out;
}
