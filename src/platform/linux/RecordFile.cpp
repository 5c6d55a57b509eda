#include "platform/RecordFile.h"

#include "platform/linux/FileRestoreStore.h"
#include "platform/linux/PosixSafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace RecordFile {

namespace {

QString Errno(const QString& path)
{
    return path + QStringLiteral(": ") + PosixSafeFile::ErrorText(errno);
}

// Kernel files that pass for regular ones (/proc/self/mem, sysfs attributes): a write there is no
// line of a record and may do harm.
bool PseudoFileSystem(long type)
{
    constexpr long kProc = 0x9fa0, kSys = 0x62656572, kDebug = 0x64626720, kSecurity = 0x73636673,
                   kCgroup = 0x27e0eb, kCgroup2 = 0x63677270, kTrace = 0x74726163, kBpf = 0xcafe4a11,
                   kConfig = 0x62656570, kEfivar = 0xde5e81e4;
    for (const long t : {kProc, kSys, kDebug, kSecurity, kCgroup, kCgroup2, kTrace, kBpf, kConfig, kEfivar})
        if (type == t)
            return true;
    return false;
}

int Open(const QString& path, bool& created, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    created = ::access(name.constData(), F_OK) != 0;
    // Read too: the last byte tells whether a line before ours was left unfinished.
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errno == ELOOP ? QStringLiteral("%1 — символическая ссылка").arg(path) : Errno(path);
        return -1;
    }
    struct stat st{};
    struct statfs fs{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fstatfs(fd, &fs) != 0 || PseudoFileSystem(long(fs.f_type))) {
        if (error)
            *error = QStringLiteral("%1 — не обычный файл").arg(path);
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
    // Every appender of the record takes the lock, so the length read below is the end our line goes
    // to, and taking a failed line back cuts no one else's.
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    struct stat st{};
    if (locked != 0 || ::fstat(fd, &st) != 0) {
        if (error)
            *error = Errno(path);
        ::close(fd);
        return false;
    }
    const off_t before = st.st_size;
    QByteArray bytes;
    bytes.reserve(line.size() + 2);
    // A line cut off by a crash (or a writer without this care) ends the file without its line feed:
    // ours starts on a line of its own, so the fragment stays alone and costs no whole line.
    char last = '\n';
    if (before > 0 && ::pread(fd, &last, 1, before - 1) != 1)
        last = '\n';
    if (last != '\n')
        bytes += '\n';
    bytes += line;
    bytes += '\n';
    qsizetype done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            if (error)
                *error = n < 0 ? Errno(path) : QStringLiteral("%1: записано не всё").arg(path);
            break;
        }
        done += n;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        if (error)
            *error = Errno(path);
    }
    if (!ok && ::ftruncate(fd, before) != 0) {
        // Both taken together: what was written could not be taken back.
        if (error)
            *error +=
                QStringLiteral("; записанную часть убрать не удалось: ") + QString::fromLocal8Bit(std::strerror(errno));
    } else if (!ok) {
        ::fsync(fd);
    }
    ::close(fd); // lets the lock go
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
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT) {
            if (error)
                *error = Errno(path);
            return false;
        }
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.isDir() || !folder.isWritable()) {
            if (error)
                *error = QStringLiteral("%1: папки нет или в неё нельзя писать").arg(path);
            return false;
        }
        return true;
    }
    struct statfs fs{};
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || ::statfs(name.constData(), &fs) != 0 ||
        PseudoFileSystem(long(fs.f_type))) {
        if (error)
            *error = QStringLiteral("%1 — не обычный файл").arg(path);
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
