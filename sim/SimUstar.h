#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Just enough of the POSIX ustar format to look into the packages the terminal fetches: which members
// an archive holds and what one of them says.
class SimUstar
{
public:
    struct Member
    {
        QString name; // prefix and name joined, without a leading "./"
        qint64 offset = 0;
        qint64 size = 0;
    };

    // The members of the archive, or false when the bytes are no ustar archive (no header, a header
    // with a wrong checksum or magic, a member running past the end, or no end-of-archive block).
    static bool List(const QByteArray& data, QList<Member>* members);
    // The bytes of the named member; a null array when the archive is bad or has no such member.
    static QByteArray Read(const QByteArray& data, const QString& name);
};
