/*
 * Appends lines to a record file that should outlast a power loss, and tells beforehand whether
 * appending could work. Append gets its descriptor from Open, writes, syncs the file and, for a
 * new one, the folder too; Writable makes similar checks without creating anything. Failures
 * return false and leave a text in error if the caller gave one.
 */
#include "RecordFile.h"

#include "FileRestoreStore.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordFile {

namespace {

QString Errno(const QString& path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

int Open(const QString& path, bool& created, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // Must be asked before the open: O_CREAT makes the file, and afterwards a new one could not be
    // told from an old one.
    created = ::access(name.constData(), F_OK) != 0;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP. O_NONBLOCK keeps the open from waiting on
    // a FIFO without a reader; it is taken off again once the file is known to be regular.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(path) : Errno(path);
        return -1;
    }
    struct stat st{};
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1 is not a regular file").arg(path);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool Append(const QString& path, const QByteArray& line, QString* error)
{
    bool created = false;
    const int fd = Open(path, created, error);
    if (fd < 0)
        return false;
    const QByteArray bytes = line + '\n';
    // One write: with O_APPEND the kernel places it whole at the end, whoever else appends.
    ssize_t n;
    do
        n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    while (n < 0 && errno == EINTR);
    // A short write is a failure and is not continued: the rest could land behind another
    // process's line.
    bool ok = n == bytes.size();
    if (!ok && error)
        *error = n < 0 ? Errno(path) : QStringLiteral("%1: short write").arg(path);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        if (error)
            *error = Errno(path);
    }
    ::close(fd);
    if (ok && created) {
        // The new name itself must survive a power loss too.
        const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return ok;
}

bool Writable(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st{};
    // lstat looks at a link itself, so symbolic links are refused here as in Open.
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT) {
            if (error)
                *error = Errno(path);
            return false;
        }
        // A missing file is fine if its folder would let Append create it.
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.isDir() || !folder.isWritable()) {
            if (error)
                *error = QStringLiteral("%1: the folder does not exist or cannot be written").arg(path);
            return false;
        }
        return true;
    }
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    if (::access(name.constData(), W_OK) != 0) {
        if (error)
            *error = Errno(path);
        return false;
    }
    return true;
}

QString StateFolder()
{
    return FileRestoreStore::DefaultFolder();
}

QString DefaultPath()
{
    return StateFolder() + QStringLiteral("/provision.jsonl");
}

} // namespace RecordFile
