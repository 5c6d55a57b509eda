#include "core/update/tftp/TftpServer.h"

#include "core/diag/PrintableText.h"
#include "core/update/Packages.h"

#include <QtEndian>

namespace {

constexpr quint16 kRrq = 1;
constexpr quint16 kData = 3;
constexpr quint16 kAck = 4;
constexpr quint16 kError = 5;
constexpr qint64 kWindowBytes = 64 * 1024; // 128 blocks per read of the file
constexpr qsizetype kShownNameChars = 200;
constexpr quint16 kAllocationExceeded = 3;
constexpr const char* kTooLargeText = "File too large for TFTP (more than 65534 blocks of 512 bytes)";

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

// A dotted IPv4 address in its plain form ("192.168.001.001" is "192.168.1.1"); other text trimmed.
QString PlainAddress(const QString& address)
{
    const QStringList parts = address.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return address.trimmed();
    QStringList plain;
    for (const QString& p : parts) {
        bool ok = false;
        const uint n = p.toUInt(&ok, 10);
        if (!ok || n > 255)
            return address.trimmed();
        plain << QString::number(n);
    }
    return plain.join(QLatin1Char('.'));
}

QByteArray ErrorPacket(quint16 code, const char* text)
{
    QByteArray packet(4, Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(packet.data());
    qToBigEndian<quint16>(kError, p);
    qToBigEndian<quint16>(code, p + 2);
    packet += text;
    packet += '\0';
    return packet;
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
    packet_.reserve(4 + kBlockSize);
}

TftpServer::~TftpServer() = default;

bool TftpServer::IsServableName(const QString& name)
{
    if (!IsBareFileName(name))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            return false;
    }
    return true;
}

void TftpServer::SetClient(const QString& address)
{
    client_ = address.isEmpty() ? QString() : PlainAddress(address);
}

void TftpServer::DropFile()
{
    file_.reset();
    size_ = 0;
    window_ = QByteArray();
    windowFrom_ = windowSize_ = 0;
}

void TftpServer::Reset()
{
    stopped_ = false;
    active_ = false;
    name_.clear();
    DropFile();
    block_ = 0;
    offset_ = 0;
    timeouts_ = 0;
    progress_ = {};
    shownPercent_ = -1;
    deadline_.reset();
    lingerUntil_.reset();
    retransmissions_ = 0;
}

void TftpServer::Stop()
{
    stopped_ = true;
    active_ = false;
    deadline_.reset();
    lingerUntil_.reset();
    DropFile();
}

void TftpServer::Log(TftpOutput& out, const QString& line) const
{
    if (options_.logLines)
        out.log << line;
}

bool TftpServer::BuildData(quint16 block)
{
    const qint64 from = qint64(block - 1) * kBlockSize;
    const qint64 count = from < size_ ? qMin<qint64>(kBlockSize, size_ - from) : 0;
    if (count > 0 && (from < windowFrom_ || from + count > windowFrom_ + windowSize_)) {
        const qint64 want = qMin(kWindowBytes, size_ - from);
        if (window_.size() < want)
            window_.resize(int(kWindowBytes));
        const qint64 got = file_ ? file_->ReadAt(from, window_.data(), want) : -1;
        windowFrom_ = from;
        windowSize_ = qMax<qint64>(got, 0);
        if (got < count) // a read error, or the file shrank under the transfer
            return false;
    }
    // resize() on the unshared buffer keeps its capacity: no allocation from one block to the next.
    packet_.resize(4 + int(count));
    uchar* p = reinterpret_cast<uchar*>(packet_.data());
    qToBigEndian<quint16>(kData, p);
    qToBigEndian<quint16>(block, p + 2);
    if (count > 0)
        memcpy(p + 4, window_.constData() + (from - windowFrom_), size_t(count));
    return true;
}

void TftpServer::Advance(TftpOutput& out)
{
    // Each block sent in answer to the client moves the bar by one block; retransmissions do not. The
    // bar hears of it when the percentage it shows changes.
    progress_.position = int(qMin<qint64>(qint64(progress_.position) + kBlockSize, progress_.maximum));
    const int percent = progress_.maximum > 0 ? int(qint64(progress_.position) * 100 / progress_.maximum) : 100;
    if (percent != shownPercent_) {
        shownPercent_ = percent;
        out.progress = progress_;
    }
}

void TftpServer::Fail(TftpOutput& out, TftpFailure failure)
{
    active_ = false;
    deadline_.reset();
    lingerUntil_.reset();
    DropFile();
    out.timer = TftpOutput::Timer::Stop;
    if (!options_.standalone)
        stopped_ = true;
    out.failure = std::move(failure);
}

void TftpServer::FailRead(TftpOutput& out)
{
    TftpFailure failure;
    failure.name = name_;
    failure.path = files_.PathFor(name_);
    failure.caption = QStringLiteral("Ошибка обновления");
    failure.text = QStringLiteral("Файл обновления не найден");
    Fail(out, std::move(failure));
}

void TftpServer::Refuse(TftpOutput& out, const TftpPeer& peer) const
{
    out.datagrams.push_back({ErrorPacket(kUnknownTransferId, "Unknown transfer ID"), peer});
    if (options_.logLines)
        Log(out, QStringLiteral("TrivialFTPUDPRead: unknown transfer ID %1:%2\n").arg(peer.address).arg(peer.port));
}

TftpOutput TftpServer::HandleDatagram(const QByteArray& bytes, const TftpPeer& peer, qint64 nowMs)
{
    TftpOutput out;
    if (stopped_)
        return out;
    Log(out, QStringLiteral("TrivialFTPUDPRead: start\n"));
    if (bytes.size() < 2)
        return out;
    const quint16 opcode = Word(bytes, 0);
    if (opcode == kRrq)
        return ReadRequest(bytes, peer, nowMs, std::move(out));
    if (Busy(nowMs) && !(peer == peer_)) {
        // Not the transfer's client. An ERROR is never answered: two servers would bounce it for ever.
        if (opcode != kError)
            Refuse(out, peer);
        return out;
    }
    if (opcode == kAck)
        return Ack(bytes, peer, nowMs, std::move(out));
    // Write requests, DATA, ERROR and anything else: no answer, no log line.
    return out;
}

TftpOutput TftpServer::ReadRequest(const QByteArray& bytes, const TftpPeer& peer, qint64 nowMs, TftpOutput out)
{
    Log(out, QStringLiteral("TrivialFTPUDPRead: TFTP_RRQ\n"));
    const bool stranger = !client_.isEmpty() ? PlainAddress(peer.address) != client_
                                             : Busy(nowMs) && peer.address != peer_.address;
    if (stranger) {
        Refuse(out, peer);
        return out;
    }
    const QString name = RequestedName(bytes);
    // A new request always starts at block 1, also when it cuts into a running transfer.
    active_ = false;
    block_ = 0;
    offset_ = 0;
    deadline_.reset();
    lingerUntil_.reset();
    DropFile(); // the previous file is closed before the next is opened
    if (options_.standalone)
        timeouts_ = 0;

    TftpFileSource::Opened file;
    if (IsServableName(name))
        file = files_.Open(name, kMaxFileBytes);
    if (file.status != TftpFileSource::Status::Ok) {
        // The name is the peer's: what is shown or logged of it is escaped.
        TftpFailure failure;
        failure.name = PrintableText::Escape(name, kShownNameChars);
        failure.path = files_.PathFor(failure.name);
        failure.caption = QStringLiteral("Ошибка обновления");
        if (file.status == TftpFileSource::Status::TooLarge) {
            // Said to the client too: it would otherwise wait out its own time-out for a block that
            // never comes.
            out.datagrams.push_back({ErrorPacket(kAllocationExceeded, kTooLargeText), peer});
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
    file_ = std::move(file.file);
    size_ = file_->Size();
    block_ = 1;
    progress_ = {int(size_), 0};
    shownPercent_ = -1;
    peer_ = peer;
    if (!BuildData(block_)) {
        FailRead(out);
        return out;
    }
    out.datagrams.push_back({packet_, peer});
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
    if (bytes.size() < 4)
        return out;
    const quint16 acked = Word(bytes, 2);
    if (!active_) {
        if (!Busy(nowMs))
            return out;
        // Lingering after the last block: the client repeating the ACK before it lost the closing
        // block; its ACK of the closing block ends the wait.
        if (acked == quint16(finalBlock_ - 1)) {
            BuildData(finalBlock_);
            out.datagrams.push_back({packet_, peer});
            ++retransmissions_;
        } else if (acked == finalBlock_) {
            lingerUntil_.reset();
        }
        return out;
    }
    if (acked != block_)
        return out;
    Log(out, QStringLiteral("TrivialFTPUDPRead: TFTP_ACK\n"));
    ++block_;
    offset_ += kBlockSize;
    if (options_.standalone)
        timeouts_ = 0;
    if (offset_ < size_) {
        if (!BuildData(block_)) {
            FailRead(out);
            return out;
        }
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
        BuildData(block_);
        out.finished = TftpTransfer{name_, size_, nowMs - startedMs_, retransmissions_, peer};
        finalBlock_ = block_;
        lingerUntil_ = nowMs + kLingerMs;
        block_ = 0;
        deadline_.reset();
        out.timer = TftpOutput::Timer::Stop;
        DropFile();
    }
    out.datagrams.push_back({packet_, peer});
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
    // Built again from the window read for it: no read of the file.
    if (!BuildData(block_)) {
        FailRead(out);
        return out;
    }
    out.datagrams.push_back({packet_, peer_});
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
