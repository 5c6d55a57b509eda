#include "core/update/PackageRecord.h"

#include "core/diag/SafeFile.h"
#include "core/update/Packages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

constexpr qint64 kMaxListBytes = 4096;

} // namespace

PackageRecord::PackageRecord(const QString& workDir)
    : workDir_(workDir)
{
}

PackageRecord::~PackageRecord()
{
    Release();
}

bool PackageRecord::Hold(const QStringList& names)
{
    // Without this, a second Hold would fail on the lock this object already has.
    Release();
    if (workDir_.isEmpty())
        return false;
    const QDir dir(workDir_);
    auto lock = std::make_unique<QLockFile>(dir.filePath(kLockName));
    // Only a dead holder's lock counts as stale, never an old one: an update can take long.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    QByteArray list;
    for (const QString& name : names)
        list += name.toUtf8() + '\n';
    if (!SafeFile::Write(dir.filePath(kListName), list, SafeFile::Mode::Truncate)) {
        lock->unlock();
        return false;
    }
    // Stored only after the list is written, so a set lock_ means that both files are in place.
    lock_ = std::move(lock);
    return true;
}

void PackageRecord::Release()
{
    if (!lock_)
        return;
    QFile::remove(QDir(workDir_).filePath(kListName));
    lock_->unlock();
    lock_.reset();
}

QStringList PackageRecord::Sweep(const QString& workDir)
{
    QStringList removed;
    if (workDir.isEmpty())
        return removed;
    const QDir dir(workDir);
    const QString listPath = dir.filePath(kListName);
    // exists() follows links and is false for a dangling one; the second test lets that link
    // through to be removed below.
    if (!QFileInfo::exists(listPath) && !QFileInfo(listPath).isSymLink())
        return removed;
    QLockFile lock(dir.filePath(kLockName));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return removed; // the update that wrote the note still runs
    QByteArray list;
    if (SafeFile::Read(listPath, kMaxListBytes, list) && !QFileInfo(listPath).isSymLink()) {
        const QList<QByteArray> lines = list.split('\n');
        // The limit counts lines, skipped ones included, so a ninth line is never looked at. The
        // empty piece after the last newline fails the name test.
        for (qsizetype i = 0; i < lines.size() && i < kMaxNames; ++i) {
            const QString name = QString::fromUtf8(lines[i]).trimmed();
            if (!IsBareFileName(name) || name == kListName || name == kLockName)
                continue;
            const QFileInfo file(dir.filePath(name));
            if (file.isSymLink() || !file.isFile())
                continue;
            if (QFile::remove(file.filePath()))
                removed << name;
        }
    }
    QFile::remove(listPath);
    lock.unlock();
    return removed;
}
