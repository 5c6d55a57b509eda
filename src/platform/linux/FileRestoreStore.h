#pragma once

#include "core/netsetup/RestoreRecord.h"

// Restore records as files "adapter-NAME.json" (kept records "kept-NAME.json") in the program's state folder: KM_STATE_DIR when set
// (tests), else /var/lib/autoupdatekmakmb for root, else $XDG_STATE_HOME/autoupdatekmakmb (or
// ~/.local/state/autoupdatekmakmb). The folder is made readable by its owner only; each record is
// written atomically.
class FileRestoreStore : public RestoreStore
{
public:
    explicit FileRestoreStore(QString folder = DefaultFolder());

    bool Save(RestoreRecord& record, QString* error) override;
    void Remove(const QString& adapterName) override;
    // Every "adapter-*.json" of the folder: sound records are returned; anything else (no regular file,
    // a link, too large, not a record, a record filed under another adapter's name) is renamed aside
    // and named in Unusable().
    QList<RestoreRecord> List() override;
    QList<RestoreRecord> Peek() override;
    bool OwnerRunning(const RestoreRecord& record) override;
    QString NetworkNamespace() const override;
    QStringList Unusable() const override { return unusable_; }
    QString SetAside(const QString& adapterName, const QString& reason) override;
    bool Keep(const QString& adapterName, QString* error) override;
    // Every "kept-*.json", read and checked as List() reads restore records.
    QList<RestoreRecord> ListKept(QStringList* unusable = nullptr) override;
    void RemoveKept(const QString& adapterName) override;

    static QString DefaultFolder();
    const QString& Folder() const { return folder_; }
    QString PathFor(const QString& adapterName) const;
    QString KeptPathFor(const QString& adapterName) const;

    // Start time of a process (clock ticks since boot, from /proc), 0 when it does not run.
    static qint64 ProcessStart(qint64 pid);

private:
    // Renames a file aside ("NAME.unusable-TIME") and returns the line that says so.
    QString SetAsidePath(const QString& path, const QString& reason);
    // Reads one record file without following a link or blocking on a FIFO; null with the reason.
    // `kept` tells which file name the record's adapter must have.
    std::optional<RestoreRecord> Read(const QString& path, QString& why, bool kept = false) const;
    QList<RestoreRecord> ListFiles(const QString& pattern, bool kept, QStringList& unusable);

    QString folder_;
    QStringList unusable_;
};
