#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

// Cuts one fuzz input into the pieces a target needs: a few leading bytes as choices, the rest as
// chunks separated by a byte that rarely turns up in pages (0xff).
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size)
        : bytes_(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
    {
    }

    // The next byte as a choice (0 once the input is used up).
    uint8_t Byte()
    {
        if (pos_ >= bytes_.size())
            return 0;
        return static_cast<uint8_t>(bytes_.at(pos_++));
    }

    // Everything not taken yet, split at 0xff.
    QList<QByteArray> Chunks() const { return bytes_.mid(pos_).split('\xff'); }
    QByteArray Rest() const { return bytes_.mid(pos_); }

    // Bytes as text the way a decoded page holds them: Latin-1 or UTF-8, by a choice.
    static QString Text(const QByteArray& bytes, bool utf8)
    {
        return utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
};
