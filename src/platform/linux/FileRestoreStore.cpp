#include "platform/linux/FileRestoreStore.h"

#include "platform/linux/AtomicFile.h"
#include "core/diag/Diag.h"
#include "core/diag/PrintableText.h"
#include "core/diag/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileRestoreStore::FileRestoreStore(QString folder)
    : folder_(std::move(folder))
{
}

QString FileRestoreStore::DefaultFolder()
{
    const QString given = qEnvironmentVariable("KM_STATE_DIR");
    if (!given.isEmpty())
        return given;
    if (::geteuid() == 0)
        return QStringLiteral("/var/lib/autoupdatekmakmb");
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/autoupdatekmakmb");
}

namespace {

// Interface names hold no "/" on Linux; anything odd is replaced so the name stays one file.
QString FileName(const QString& prefix, const QString& adapterName)
{
    QString safe = adapterName;
    for (QChar& ch : safe)
        if (!(ch.isLetterOrNumber() || ch == u'-' || ch == u'_' || ch == u'.' || ch == u'@'))
            ch = u'_';
    return prefix + safe + QStringLiteral(".json");
}

} // namespace

QString FileRestoreStore::PathFor(const QString& adapterName) const
{
    return QDir(folder_).filePath(FileName(QStringLiteral("adapter-"), adapterName));
}

QString FileRestoreStore::KeptPathFor(const QString& adapterName) const
{
    return QDir(folder_).filePath(FileName(QStringLiteral("kept-"), adapterName));
}

qint64 FileRestoreStore::ProcessStart(qint64 pid)
{
    QByteArray stat;
    if (pid <= 0 || !SafeFile::Read(QStringLiteral("/proc/%1/stat").arg(pid), 64 * 1024, stat))
        return 0;
    // The command name in parentheses may hold blanks; the fields after its closing one are fixed.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // A zombie has ended: only its parent has not collected it yet.
    if (fields.value(0) == "Z" || fields.value(0) == "X")
        return 0;
    // Field 22 of the whole line (starttime) is the 20th after the name.
    return fields.size() > 19 ? fields.at(19).toLongLong() : 0;
}

std::optional<RestoreRecord> FileRestoreStore::Read(const QString& path, QString& why, bool kept) const
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(name.constData(), &st) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
        why = QStringLiteral("символическая ссылка, а не запись");
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        why = QStringLiteral("не обычный файл");
        return std::nullopt;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    QByteArray json;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        why = QStringLiteral("не обычный файл");
    else if (st.st_size > RestoreRecord::MaxFileBytes) {
        ok = false;
        why = QStringLiteral("больше %1 байт").arg(RestoreRecord::MaxFileBytes);
    }
    // One byte beyond the limit tells a file that grew while it was read.
    json.resize(ok ? qsizetype(RestoreRecord::MaxFileBytes + 1) : 0);
    qint64 done = 0;
    while (ok && done < json.size()) {
        const ssize_t n = ::read(fd, json.data() + done, size_t(json.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            why = QString::fromLocal8Bit(std::strerror(errno));
        }
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    json.truncate(qsizetype(done));
    auto record = RestoreRecord::FromJson(json, &why);
    if (record && (kept ? KeptPathFor(record->saved.AdapterName) : PathFor(record->saved.AdapterName)) != path) {
        why = QStringLiteral("в ней названа сетевая карта %1, а не карта её файла")
                  .arg(PrintableText::Escape(record->saved.AdapterName, 40));
        return std::nullopt;
    }
    return record;
}

QString FileRestoreStore::SetAsidePath(const QString& path, const QString& reason)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".unusable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".unusable-%1-%2").arg(stamp).arg(n);
    // rename() moves a link or a FIFO itself, never what it points to.
    const bool moved = ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
    const QString line =
        moved ? QStringLiteral("%1: запись для восстановления непригодна (%2); она сохранена как %3")
                    .arg(PrintableText::Escape(path), reason, PrintableText::Escape(aside))
              : QStringLiteral("%1: запись для восстановления непригодна (%2); переименовать её не удалось: %3")
                    .arg(PrintableText::Escape(path), reason, QString::fromLocal8Bit(std::strerror(errno)));
    WriteLog(line);
    return line;
}

QString FileRestoreStore::SetAside(const QString& adapterName, const QString& reason)
{
    return SetAsidePath(PathFor(adapterName), reason);
}

QString FileRestoreStore::NetworkNamespace() const
{
    char link[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/net", link, sizeof link - 1);
    return n > 0 ? QString::fromLatin1(link, int(n)) : QString();
}

bool FileRestoreStore::Save(RestoreRecord& record, QString* error)
{
    if (!QDir().mkpath(folder_)) {
        if (error)
            *error = QStringLiteral("cannot make ") + folder_;
        return false;
    }
    ::chmod(QFile::encodeName(folder_).constData(), 0700);
    const QString path = PathFor(record.saved.AdapterName);
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        // Something is there already: a record of another run is never replaced without a word.
        QString why;
        if (const auto earlier = Read(path, why)) {
            if (error)
                *error = OwnerRunning(*earlier)
                             ? QStringLiteral("the adapter is being changed by process %1").arg(earlier->pid)
                             : QStringLiteral("an earlier record of the adapter is kept: ") + path;
            return false;
        }
        SetAsidePath(path, why);
    }
    record.pid = ::getpid();
    record.pidStart = ProcessStart(record.pid);
    if (record.netns.isEmpty())
        record.netns = NetworkNamespace();
    if (!record.time.isValid())
        record.time = QDateTime::currentDateTimeUtc();
    return AtomicFile::Replace(path, record.ToJson(), error, 0600);
}

void FileRestoreStore::Remove(const QString& adapterName)
{
    QFile::remove(PathFor(adapterName));
}

QList<RestoreRecord> FileRestoreStore::Peek()
{
    QList<RestoreRecord> records;
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({QStringLiteral("adapter-*.json")}, QDir::Files | QDir::Hidden)) {
        QString why;
        if (auto r = Read(dir.filePath(name), why))
            records << *r;
    }
    return records;
}

QList<RestoreRecord> FileRestoreStore::ListFiles(const QString& pattern, bool kept, QStringList& unusable)
{
    QList<RestoreRecord> records;
    const QDir dir(folder_);
    // Every kind of entry: a FIFO, a device or a dangling link under a record's name is named, not skipped.
    const auto filter = QDir::Files | QDir::System | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot;
    for (const QString& name : dir.entryList({pattern}, filter, QDir::Name)) {
        const QString path = dir.filePath(name);
        QString why;
        if (auto r = Read(path, why, kept))
            records << *r;
        else
            unusable << SetAsidePath(path, why);
    }
    return records;
}

QList<RestoreRecord> FileRestoreStore::List()
{
    unusable_.clear();
    return ListFiles(QStringLiteral("adapter-*.json"), false, unusable_);
}

QList<RestoreRecord> FileRestoreStore::ListKept(QStringList* unusable)
{
    QStringList lines;
    const QList<RestoreRecord> records = ListFiles(QStringLiteral("kept-*.json"), true, lines);
    if (unusable)
        *unusable << lines;
    return records;
}

bool FileRestoreStore::Keep(const QString& adapterName, QString* error)
{
    const QString from = PathFor(adapterName);
    const QString to = KeptPathFor(adapterName);
    // The record stays what it was, under the other name; rename() replaces a kept record of before
    // in one step, so there is never a moment with neither.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(from, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

void FileRestoreStore::RemoveKept(const QString& adapterName)
{
    QFile::remove(KeptPathFor(adapterName));
}

bool FileRestoreStore::OwnerRunning(const RestoreRecord& record)
{
    if (record.pid <= 0)
        return false;
    if (::kill(pid_t(record.pid), 0) != 0 && errno != EPERM)
        return false;
    // A pid the system has handed to another program since does not count, nor an ended one.
    const qint64 start = ProcessStart(record.pid);
    // Both together: a record without a start time matches no process.
    return start != 0 && record.pidStart != 0 && start == record.pidStart;
}
