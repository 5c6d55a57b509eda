#pragma once

#include "core/update/tftp/TftpFileSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <optional>

// The client a datagram came from or goes to. Addresses are text, as the socket layer reports them.
struct TftpPeer
{
    QString address;
    quint16 port = 0;
    bool operator==(const TftpPeer&) const = default;
};

struct TftpDatagram
{
    QByteArray bytes;
    TftpPeer to;
};

// The datagrams of one step, held in place: a step sends at most one, so a transfer allocates nothing
// per block for them. The DATA bytes share the server's packet buffer; a receiver that keeps them holds
// a copy of its own (the buffer is copied on the next write only while someone still holds it).
class TftpDatagrams
{
public:
    static constexpr int kCapacity = 2;
    void push_back(TftpDatagram d)
    {
        Q_ASSERT(count_ < kCapacity);
        items_[count_++] = std::move(d);
    }
    std::size_t size() const { return std::size_t(count_); }
    bool empty() const { return count_ == 0; }
    const TftpDatagram& operator[](std::size_t i) const { return items_[i]; }
    const TftpDatagram* begin() const { return items_; }
    const TftpDatagram* end() const { return items_ + count_; }

private:
    TftpDatagram items_[kCapacity];
    int count_ = 0;
};

struct TftpProgress
{
    int maximum = 0;  // size of the file being served
    int position = 0; // bytes sent in answer to the read request and ACKs, never past the maximum
};

// Why the server gave up. The driver shows `caption`/`text` as an error box and, when `path` is set,
// then a plain box with that path. For the update every failure ends the attempt: close the telnet
// connection and the socket; `deletePackages` also asks for the package files to be deleted.
struct TftpFailure
{
    enum class Kind { FileNotFound, FileTooLarge, RetransmissionLimit };
    Kind kind = Kind::FileNotFound;
    QString caption;
    QString text;
    QString path;
    QString name; // the requested file name
    bool deletePackages = false;
};

// One file delivered: the client acknowledged its last block.
struct TftpTransfer
{
    QString name;
    qint64 bytes = 0;
    qint64 durationMs = 0; // program time from the read request to the last ACK
    int retransmissions = 0;
    TftpPeer peer;
};

// What the driver does after feeding the server an event.
struct TftpOutput
{
    enum class Timer { Unchanged, Start, Stop };

    TftpDatagrams datagrams; // send in this order, from the socket the datagram came in on
    Timer timer = Timer::Unchanged;
    qint64 deadlineMs = 0;                // with Timer::Start: program time at which OnTimer is due
    std::optional<TftpProgress> progress; // new state of the progress bar
    QString status;                       // new status line text; empty: unchanged
    QStringList log;                      // log lines, only when the server was told to log
    std::optional<TftpFailure> failure;
    std::optional<TftpTransfer> finished;
};

// Read-only TFTP server as a state machine: it never touches a socket, a clock or a timer. The driver
// passes in each datagram with its sender and the time of the session clock, or calls OnTimer when the
// retransmission deadline has come; it sends what comes back and arms its timer from the deadline.
//
// Serves one transfer at a time in 512-byte blocks, reading the file block by block. Each transfer is
// pinned to the address and port of its read request: while it runs, and while it lingers after its
// last block, a datagram from any other address or port gets an ERROR "Unknown transfer ID" (an ERROR
// gets no answer) and changes nothing; a read request from another address is refused the same way.
// With a client address set (the update), read requests are taken from that address only. Differences
// from a textbook server that the terminals rely on or that keep the update safe:
// - apart from the refusals above and a file too large (ERROR 3, "File too large for TFTP ..."), no
//   ERROR packet is sent; a write request, ERROR, DATA, unknown opcodes, ACKs outside a transfer and
//   ACKs for any block but the one in flight are ignored;
// - after the ACK of the last block one more DATA block with no data follows; for a file whose size is
//   a multiple of 512 it is what ends the transfer. That block is not retransmitted by the timer (a
//   client that had a short last block has gone), but for a few retransmission intervals the client's
//   repeated ACK of the last block is answered with it again, so its loss is recovered;
// - options of a read request (tsize, blksize, timeout) are not answered: the client falls back to a
//   plain transfer with 512-byte blocks;
// - a read request from the transfer's own client address starts a new transfer at block 1;
// - a name with a path separator, a drive colon, "." or "..", or a control character is a missing file;
// - a file needing more than 65,534 blocks is refused: block numbers never wrap;
// - for the update, timeouts count over the whole attempt and the fourth one gives up for good;
// - progress is reported when the shown percentage changes, not per block.
class TftpServer
{
public:
    static constexpr int kBlockSize = 512;
    static constexpr int kMaxBlocks = 65534;
    static constexpr qint64 kMaxFileBytes = qint64(kMaxBlocks) * kBlockSize;
    static constexpr qint64 kRetransmitMs = 3000;
    static constexpr int kTimeoutLimit = 3; // one timeout more than this gives up
    static constexpr qint64 kLingerMs = 3 * kRetransmitMs;
    static constexpr quint16 kUnknownTransferId = 5;

    struct Options
    {
        // false (the update): timeouts count over the whole attempt, a failure stops the server until
        // Reset. true (kmctl tftp-serve): only timeouts in a row count, and a failure drops the
        // transfer or request while the server goes on serving.
        bool standalone = false;
        // Fill TftpOutput::log. Off, no text is built for the log at all.
        bool logLines = false;
    };

    explicit TftpServer(TftpFileSource& files);
    TftpServer(TftpFileSource& files, Options options);
    ~TftpServer();

    // Start of an update attempt: idle, every counter 0, the file dropped, accepting datagrams again.
    // The client address stays.
    void Reset();
    // Read requests only from this IPv4 address (the terminal); empty: from anyone.
    void SetClient(const QString& address);
    // The server was deactivated: the transfer is dropped and nothing is accepted until Reset. The
    // driver stops its timer.
    void Stop();

    // A datagram from `peer`, at `nowMs` on the session clock.
    TftpOutput HandleDatagram(const QByteArray& bytes, const TftpPeer& peer, qint64 nowMs);
    // The retransmission timer fired. A call before the deadline (a timer armed for an earlier one)
    // does nothing, so the driver may keep one timer and re-arm it lazily from Deadline().
    TftpOutput OnTimer(qint64 nowMs);

    // When OnTimer is due next, or none while no block is in flight.
    std::optional<qint64> Deadline() const { return deadline_; }
    // Until when a finished transfer still answers a repeated last ACK; none when nothing lingers.
    std::optional<qint64> LingerUntil() const { return lingerUntil_; }
    // A transfer runs or lingers at `nowMs`: its client is the only one heard.
    bool Busy(qint64 nowMs) const { return active_ || (lingerUntil_ && nowMs < *lingerUntil_); }

    bool Stopped() const { return stopped_; }
    bool TransferActive() const { return active_; }
    quint16 BlockNumber() const { return block_; }
    // Offset of the block in flight; 0 when no transfer runs. The stall watchdog compares it.
    qint64 FileOffset() const { return offset_; }
    int Timeouts() const { return timeouts_; }
    QString ServedFileName() const { return name_; }
    TftpProgress Progress() const { return progress_; }
    // The transfer's client: the sender of its read request.
    TftpPeer Peer() const { return peer_; }

    // A requested name the server looks up at all: a bare name of printable characters.
    static bool IsServableName(const QString& name);

private:
    TftpOutput ReadRequest(const QByteArray& bytes, const TftpPeer& peer, qint64 nowMs, TftpOutput out);
    TftpOutput Ack(const QByteArray& bytes, const TftpPeer& peer, qint64 nowMs, TftpOutput out);
    void Refuse(TftpOutput& out, const TftpPeer& peer) const;
    bool BuildData(quint16 block);
    void Advance(TftpOutput& out);
    void Fail(TftpOutput& out, TftpFailure failure);
    void FailRead(TftpOutput& out);
    void Log(TftpOutput& out, const QString& line) const;
    void DropFile();

    TftpFileSource& files_;
    Options options_;
    QString client_;
    bool stopped_ = false;
    bool active_ = false;
    QString name_;
    std::unique_ptr<TftpFileSource::File> file_;
    qint64 size_ = 0;
    QByteArray window_; // a stretch of the file read at once: one read per many blocks
    qint64 windowFrom_ = 0;
    qint64 windowSize_ = 0;
    QByteArray packet_; // the DATA packet last built, reused block after block
    quint16 block_ = 0;
    qint64 offset_ = 0;
    int timeouts_ = 0;
    TftpPeer peer_;
    TftpProgress progress_;
    int shownPercent_ = -1;
    std::optional<qint64> deadline_;
    std::optional<qint64> lingerUntil_;
    quint16 finalBlock_ = 0;
    qint64 startedMs_ = 0;
    int retransmissions_ = 0;
};
