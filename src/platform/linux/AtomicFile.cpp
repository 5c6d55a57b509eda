#include "platform/linux/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

QString Errno(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

void Tell(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Loops because pwrite may take only part of the bytes; a result of 0 counts as failure, so the
// loop cannot spin. Empty input succeeds without a write.
bool WriteAll(int fd, const QByteArray& bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool OverwriteInPlace(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        Tell(error, Errno(path));
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Tell(error, path + QStringLiteral(" — не обычный файл"));
        ::close(fd);
        return false;
    }
    QByteArray padded = bytes;
    if (padded.size() < st.st_size)
        padded.append(QByteArray(qsizetype(st.st_size) - padded.size(), '\n'));
    bool ok = WriteAll(fd, padded, 0) && ::fsync(fd) == 0;
    if (ok && padded.size() != bytes.size())
        ok = ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    if (!ok)
        Tell(error, Errno(path));
    ::close(fd);
    return ok;
}

} // namespace

bool Replace(const QString& path, const QByteArray& bytes, QString* error, int mode)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // mkostemp fills in the X's in this buffer, so it then holds the real name for rename and
    // unlink.
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // No temporary file beside it (a read-only folder holding a bind-mounted file): in place.
        return OverwriteInPlace(path, bytes, error);
    }
    // mkostemp creates the file with mode 0600, so the wanted mode is set before the rename makes
    // it visible under the target's name.
    bool ok = WriteAll(fd, bytes, 0) && ::fchmod(fd, mode_t(mode)) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        Tell(error, Errno(QString::fromLocal8Bit(temp)));
        ::unlink(temp.constData());
        return false;
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        // Kept because unlink may change errno.
        const int why = errno;
        ::unlink(temp.constData());
        if (why == EBUSY || why == EXDEV || why == EPERM)
            return OverwriteInPlace(path, bytes, error);
        errno = why;
        Tell(error, Errno(path));
        return false;
    }
    // The rename itself is made durable with the folder.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place, so a failure here does not fail the call.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace AtomicFile
