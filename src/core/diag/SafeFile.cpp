#include "diag/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SafeFile {

namespace {

void Tell(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

#ifdef Q_OS_UNIX
QString Errno()
{
    return SafeFile::ErrorText(errno);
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
#endif

} // namespace

bool Write(const QString& path, const QByteArray& bytes, Mode mode, QString* error)
{
#ifdef Q_OS_UNIX
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | (mode == Mode::Append ? O_APPEND : 0);
    const int fd = OpenRegular(path, flags, error);
    if (fd < 0)
        return false;
    // Truncated only once it is known to be a regular file of our own name.
    if (mode == Mode::Truncate && ::ftruncate(fd, 0) != 0) {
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
#else
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        Tell(error, QStringLiteral("%1 — не обычный файл").arg(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | (mode == Mode::Append ? QIODevice::Append : QIODevice::Truncate))) {
        Tell(error, file.errorString());
        return false;
    }
    return file.write(bytes) == bytes.size();
#endif
}

bool OpenForReading(const QString& path, QFile& file, QString* error)
{
#ifdef Q_OS_UNIX
    const int fd = OpenRegular(path, O_RDONLY, error);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Tell(error, file.errorString());
        return false;
    }
#else
    if (!QFileInfo(path).isFile()) {
        Tell(error, QStringLiteral("%1 — не обычный файл").arg(path));
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Tell(error, file.errorString());
        return false;
    }
#endif
    return true;
}

bool Read(const QString& path, qint64 maxBytes, QByteArray& out, QString* error)
{
    out.clear();
    QFile file;
    if (!OpenForReading(path, file, error))
        return false;
    if (file.size() > maxBytes) {
        Tell(error, QStringLiteral("%1 больше %2 байт").arg(path).arg(maxBytes));
        return false;
    }
    out = file.read(maxBytes + 1);
    if (out.size() > maxBytes) {
        out.clear();
        Tell(error, QStringLiteral("%1 больше %2 байт").arg(path).arg(maxBytes));
        return false;
    }
    return true;
}

QString ErrorText(int number)
{
#ifdef Q_OS_UNIX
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
#endif
    return QString::fromLocal8Bit(std::strerror(number));
}

} // namespace SafeFile
