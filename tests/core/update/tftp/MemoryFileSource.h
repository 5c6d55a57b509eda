#pragma once

#include "core/update/tftp/TftpFileSource.h"

#include <QMap>
#include <QStringList>
#include <cstring>
#include <memory>

// Files held in memory; records every name the server asked for and every read of file bytes.
class MemoryFileSource : public TftpFileSource
{
public:
    QMap<QString, QByteArray> files;
    QStringList reads;
    int blockReads = 0;

    class Bytes : public File
    {
    public:
        Bytes(QByteArray data, int* reads)
            : data_(std::move(data))
            , reads_(reads)
        {
        }
        qint64 Size() const override { return data_.size(); }
        qint64 ReadAt(qint64 offset, char* to, qint64 count) override
        {
            ++*reads_;
            const qint64 n = qBound<qint64>(0, data_.size() - offset, count);
            memcpy(to, data_.constData() + offset, size_t(n));
            return n;
        }

    private:
        QByteArray data_;
        int* reads_;
    };

    Opened Open(const QString& name, qint64 maxBytes) override
    {
        reads << name;
        Opened f;
        if (!files.contains(name))
            return f;
        if (files.value(name).size() > maxBytes) {
            f.status = Status::TooLarge;
            return f;
        }
        f.status = Status::Ok;
        f.file = std::make_unique<Bytes>(files.value(name), &blockReads);
        return f;
    }
    QString PathFor(const QString& name) const override { return QStringLiteral("/work/") + name; }
};

// A file whose every byte tells its position, so a block taken from the wrong offset shows.
inline QByteArray Patterned(qint64 size)
{
    QByteArray data(int(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[int(i)] = char((i * 7 + i / 512) & 0xff);
    return data;
}

inline QByteArray Rrq(const QByteArray& name, const QByteArray& rest = QByteArrayLiteral("octet"))
{
    QByteArray b("\x00\x01", 2);
    b += name;
    b += '\0';
    b += rest;
    b += '\0';
    return b;
}

inline QByteArray Packet(quint16 opcode, quint16 number)
{
    QByteArray b(4, '\0');
    b[0] = char(opcode >> 8);
    b[1] = char(opcode & 0xff);
    b[2] = char(number >> 8);
    b[3] = char(number & 0xff);
    return b;
}

inline QByteArray Ack(quint16 block)
{
    return Packet(4, block);
}
