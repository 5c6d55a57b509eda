#include "platform/WorkFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder we made: a real folder (lstat, no link followed), owned by us, reachable by nobody else.
bool Ours(const QByteArray& path)
{
    struct stat st;
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Removes what `dirFd` holds, never following a link: a link is removed as the link it is.
bool EmptyAt(int dirFd)
{
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = sub >= 0 && EmptyAt(sub) && ok;
            ok = unlinkat(dirfd(dir), e->d_name, AT_REMOVEDIR) == 0 && ok;
        } else {
            ok = unlinkat(dirfd(dir), e->d_name, 0) == 0 && ok;
        }
    }
    closedir(dir);
    return ok;
}

bool Alive(qint64 pid)
{
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

QString WorkFolder::Make(const QString& prefix, qint64 pid, const QString& tag, QString& why)
{
    QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + prefix + QLatin1Char('-') +
                                        QString::number(pid) + QLatin1Char('-') + tag + QStringLiteral("-XXXXXX"));
    if (!mkdtemp(path.data())) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    return QFile::decodeName(path);
}

bool WorkFolder::Remove(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (!Ours(name))
        return false;
    const int fd = open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool emptied = EmptyAt(fd);
    return rmdir(name.constData()) == 0 && emptied;
}

int WorkFolder::RemoveStale(const QString& prefix)
{
    int removed = 0;
    const QDir temp(QDir::tempPath());
    for (const QString& entry : temp.entryList({prefix + QStringLiteral("-*")}, QDir::Dirs | QDir::NoDotAndDotDot |
                                                                                     QDir::System | QDir::Hidden)) {
        // PREFIX-PID-...: a run still alive keeps its folders.
        bool number = false;
        const qint64 pid = entry.mid(prefix.size() + 1).section(QLatin1Char('-'), 0, 0).toLongLong(&number);
        if (!number || Alive(pid))
            continue;
        if (Remove(temp.filePath(entry)))
            ++removed;
    }
    return removed;
}

bool WorkFolder::AppendFile(const QString& from, const QString& to, QString& why)
{
    const int in = open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        why = QStringLiteral("not a regular file");
        return false;
    }
    const int out = open(QFile::encodeName(to).constData(),
                         O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat ost;
    if (out < 0 || fstat(out, &ost) != 0 || !S_ISREG(ost.st_mode)) {
        why = out < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("not a regular file");
        if (out >= 0)
            close(out);
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    if (!ok)
        why = QString::fromLocal8Bit(std::strerror(errno));
    close(out);
    close(in);
    return ok;
}
