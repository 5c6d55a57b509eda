// The TFTP server's state machine: any sequence of datagrams from two clients and timer ticks; the
// update's server takes read requests from the first client only.
#include "FuzzInput.h"
#include "core/update/tftp/TftpServer.h"

#include <cstdlib>
#include <cstring>

namespace {

// Two files in memory: one of a size the input picks, one of exactly two blocks.
class MemoryFiles : public TftpFileSource
{
public:
    QByteArray first;

    class Bytes : public File
    {
    public:
        explicit Bytes(QByteArray data)
            : data_(std::move(data))
        {
        }
        qint64 Size() const override { return data_.size(); }
        qint64 ReadAt(qint64 offset, char* to, qint64 count) override
        {
            const qint64 n = qBound<qint64>(0, data_.size() - offset, count);
            memcpy(to, data_.constData() + offset, size_t(n));
            return n;
        }

    private:
        QByteArray data_;
    };

    Opened Open(const QString& name, qint64 maxBytes) override
    {
        const QByteArray data = name == QLatin1String("upgrader.tgz")   ? first
                                : name == QLatin1String("firmware.tgz") ? QByteArray(1024, 'f')
                                                                        : QByteArray();
        if (data.isNull())
            return {Status::Missing, nullptr};
        if (data.size() > maxBytes)
            return {Status::TooLarge, nullptr};
        return {Status::Ok, std::make_unique<Bytes>(data)};
    }
    QString PathFor(const QString& name) const override { return QStringLiteral("/work/") + name; }
};

quint16 Block(const QByteArray& packet)
{
    return quint16((quint8(packet.at(2)) << 8) | quint8(packet.at(3)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    MemoryFiles files;
    const uint8_t sizeChoice = in.Byte();
    files.first = QByteArray((sizeChoice % 8) * 256 + in.Byte() % 3, 'u');
    TftpServer::Options options;
    options.standalone = sizeChoice & 0x80;
    options.logLines = sizeChoice & 0x40;
    TftpServer server(files, options);
    if (sizeChoice & 0x20)
        server.SetClient(QStringLiteral("192.168.0.1"));
    const TftpPeer peers[] = {{QStringLiteral("192.168.0.1"), 1069}, {QStringLiteral("192.168.0.9"), 2000}};
    qint64 now = 0;
    for (const QByteArray& chunk : in.Chunks()) {
        if (chunk.isEmpty())
            continue;
        const uint8_t what = quint8(chunk.at(0));
        now += (what >> 4) * 500;
        TftpOutput out;
        if ((what & 3) == 3) {
            out = server.OnTimer(now);
        } else if ((what & 3) == 2) {
            server.Reset();
            continue;
        } else {
            out = server.HandleDatagram(chunk.mid(1), peers[what & 1], now);
        }
        for (const TftpDatagram& d : out.datagrams) {
            // Only DATA packets of at most one block go out, never with block 0, and to a stranger only
            // the refusal "Unknown transfer ID".
            if (d.bytes.size() >= 4 && d.bytes.at(0) == 0 && d.bytes.at(1) == 5) {
                if (Block(d.bytes) != TftpServer::kUnknownTransferId)
                    std::abort();
                continue;
            }
            if (d.bytes.size() < 4 || d.bytes.size() > 4 + TftpServer::kBlockSize || d.bytes.at(0) != 0 ||
                d.bytes.at(1) != 3 || Block(d.bytes) == 0)
                std::abort();
            // DATA goes only to the transfer's client.
            if (!(d.to == server.Peer()))
                std::abort();
        }
        if (out.progress && (out.progress->position < 0 || out.progress->position > out.progress->maximum))
            std::abort();
        if (out.timer == TftpOutput::Timer::Start && out.deadlineMs < now)
            std::abort();
    }
    return 0;
}
