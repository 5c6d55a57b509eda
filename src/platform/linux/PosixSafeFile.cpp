#include "platform/linux/PosixSafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Tell(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString Errno()
{
    return PosixSafeFile::ErrorText(errno);
}

// Opens without blocking (a FIFO with no reader would wait for ever) and checks what was opened.
int OpenRegular(const QString& path, int flags, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        Tell(error, errno == ELOOP ? QStringLiteral("%1 — символическая ссылка").arg(path)
                                   : path + QStringLiteral(": ") + Errno());
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Tell(error, QStringLiteral("%1 — не обычный файл").arg(path));
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool PosixSafeFile::Write(const QString& path, const QByteArray& bytes, SafeFile::Mode mode, QString* error)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | (mode == SafeFile::Mode::Append ? O_APPEND : 0);
    const int fd = OpenRegular(path, flags, error);
    if (fd < 0)
        return false;
    // Truncated only once it is known to be a regular file of our own name.
    if (mode == SafeFile::Mode::Truncate && ::ftruncate(fd, 0) != 0) {
        Tell(error, path + QStringLiteral(": ") + Errno());
        ::close(fd);
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Tell(error, path + QStringLiteral(": ") + Errno());
            ::close(fd);
            return false;
        }
        done += n;
    }
    ::close(fd);
    return true;
}

bool PosixSafeFile::OpenForReading(const QString& path, QFile& file, QString* error)
{
    const int fd = OpenRegular(path, O_RDONLY, error);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Tell(error, file.errorString());
        return false;
    }
    return true;
}

QString PosixSafeFile::ErrorText(int number)
{
    switch (number) {
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет доступа");
    case EISDIR:
        return QStringLiteral("это папка");
    case ENOTDIR:
        return QStringLiteral("часть пути — не папка");
    case ENOSPC:
        return QStringLiteral("на диске нет места");
    case EDQUOT:
        return QStringLiteral("превышена квота диска");
    case EROFS:
        return QStringLiteral("файловая система только для чтения");
    case EFBIG:
        return QStringLiteral("файл слишком большой");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    default:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(number));
}
