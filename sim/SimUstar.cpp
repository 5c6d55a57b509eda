/*
 * Walks a ustar archive held in memory, header by header, and picks out its regular files. Read
 * relies on List accepting the whole archive, so one bad header makes even the members before it
 * unreadable. Member offsets point into the caller's bytes.
 */
#include "SimUstar.h"

namespace {

constexpr int kBlock = 512;

// Reads octal digits up to a NUL, a space or the end of the field: "644" gives 6*64 + 4*8 + 4 =
// 420. A blank field gives 0, another character gives -1, which List refuses.
qint64 Octal(const char* field, int length)
{
    qint64 value = 0;
    for (int i = 0; i < length && field[i] != '\0' && field[i] != ' '; ++i) {
        if (field[i] < '0' || field[i] > '7')
            return -1;
        value = value * 8 + (field[i] - '0');
    }
    return value;
}

QString Text(const char* field, int length)
{
    return QString::fromLatin1(field, int(qstrnlen(field, length)));
}

} // namespace

bool SimUstar::List(const QByteArray& data, QList<Member>* members)
{
    members->clear();
    qint64 at = 0;
    bool any = false;
    while (at + kBlock <= data.size()) {
        const char* h = data.constData() + at;
        if (QByteArray::fromRawData(h, kBlock).count('\0') == kBlock)
            return any; // end-of-archive block
        if (qstrncmp(h + 257, "ustar", 5) != 0)
            return false;
        qint64 sum = 0;
        // The checksum field itself counts as eight spaces, because the sum is formed before the
        // field is filled in.
        for (int i = 0; i < kBlock; ++i)
            sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(h[i]);
        if (Octal(h + 148, 8) != sum)
            return false;
        const qint64 size = Octal(h + 124, 12);
        if (size < 0 || at + kBlock + size > data.size())
            return false;
        Member m;
        const QString prefix = Text(h + 345, 155);
        m.name = prefix.isEmpty() ? Text(h, 100) : prefix + u'/' + Text(h, 100);
        while (m.name.startsWith(QLatin1String("./")))
            m.name.remove(0, 2);
        m.offset = at + kBlock;
        m.size = size;
        const char type = h[156];
        // Other entries, such as directories, are not listed, but their headers are checked and
        // their data is stepped over.
        if (type == '0' || type == '\0')
            members->append(m);
        any = true;
        // Data is padded to whole blocks: size 513 moves on by 512 + 1024 bytes, size 0 by the
        // header alone.
        at += kBlock + (size + kBlock - 1) / kBlock * kBlock;
    }
    return false; // cut short: no end-of-archive block
}

QByteArray SimUstar::Read(const QByteArray& data, const QString& name)
{
    QList<Member> members;
    if (!List(data, &members))
        return QByteArray();
    for (const Member& m : members)
        if (m.name == name)
            return data.mid(m.offset, m.size);
    return QByteArray();
}
