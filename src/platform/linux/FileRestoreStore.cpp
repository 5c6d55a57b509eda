#include "FileRestoreStore.h"

#include "AtomicFile.h"
#include "diag/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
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

QString FileRestoreStore::PathFor(const QString& adapterName) const
{
    // Interface names hold no "/" on Linux; anything odd is replaced so the name stays one file.
    QString safe = adapterName;
    for (QChar& ch : safe)
        if (!(ch.isLetterOrNumber() || ch == u'-' || ch == u'_' || ch == u'.' || ch == u'@'))
            ch = u'_';
    return QDir(folder_).filePath(QStringLiteral("adapter-") + safe + QStringLiteral(".json"));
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

bool FileRestoreStore::Save(RestoreRecord& record, QString* error)
{
    if (!QDir().mkpath(folder_)) {
        if (error)
            *error = QStringLiteral("cannot make ") + folder_;
        return false;
    }
    ::chmod(QFile::encodeName(folder_).constData(), 0700);
    record.pid = ::getpid();
    record.pidStart = ProcessStart(record.pid);
    if (!record.time.isValid())
        record.time = QDateTime::currentDateTimeUtc();
    return AtomicFile::Replace(PathFor(record.saved.AdapterName), record.ToJson(), error, 0600);
}

void FileRestoreStore::Remove(const QString& adapterName)
{
    QFile::remove(PathFor(adapterName));
}

QList<RestoreRecord> FileRestoreStore::List()
{
    QList<RestoreRecord> records;
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({QStringLiteral("adapter-*.json")}, QDir::Files, QDir::Name)) {
        QByteArray json;
        if (!SafeFile::Read(dir.filePath(name), 1024 * 1024, json))
            continue;
        if (auto r = RestoreRecord::FromJson(json))
            records << *r;
    }
    return records;
}

bool FileRestoreStore::OwnerRunning(const RestoreRecord& record)
{
    if (record.pid <= 0)
        return false;
    if (::kill(pid_t(record.pid), 0) != 0 && errno != EPERM)
        return false;
    // A pid the system has handed to another program since does not count, nor an ended one.
    const qint64 start = ProcessStart(record.pid);
    return start != 0 && (record.pidStart == 0 || start == record.pidStart);
}
