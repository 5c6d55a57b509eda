#include "platform/ProgressFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Reason(const QString& path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

bool Regular(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

ProgressFile::~ProgressFile()
{
    ::close(fd_);
}

std::unique_ptr<ProgressFile> ProgressFile::Create(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // unlink removes a link itself, never what it points to.
    if (::unlink(name.constData()) != 0 && errno != ENOENT) {
        if (error)
            *error = Reason(path);
        return nullptr;
    }
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = Reason(path);
        return nullptr;
    }
    return std::unique_ptr<ProgressFile>(new ProgressFile(fd));
}

std::unique_ptr<ProgressFile> ProgressFile::OpenToAppend(const QString& path, QString* error)
{
    // Non-blocking: a FIFO put in the place of the file must not hold the verb at its open.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(path) : Reason(path);
        return nullptr;
    }
    if (!Regular(fd)) {
        if (error)
            *error = QStringLiteral("%1 is not a regular file").arg(path);
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<ProgressFile>(new ProgressFile(fd));
}

QByteArray ProgressFile::ReadNew(qint64 maxBytes)
{
    QByteArray bytes;
    char buffer[16384];
    while (bytes.size() < maxBytes) {
        const ssize_t n = ::read(fd_, buffer, size_t(qMin<qint64>(sizeof buffer, maxBytes - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

bool ProgressFile::Append(const QByteArray& line)
{
    ssize_t n;
    do
        n = ::write(fd_, line.constData(), size_t(line.size()));
    while (n < 0 && errno == EINTR);
    return n == line.size();
}
