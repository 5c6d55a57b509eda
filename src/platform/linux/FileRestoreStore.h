#pragma once

#include "netsetup/RestoreRecord.h"

// Restore records as files "adapter-NAME.json" in the program's state folder: KM_STATE_DIR when set
// (tests), else /var/lib/autoupdatekmakmb for root, else $XDG_STATE_HOME/autoupdatekmakmb (or
// ~/.local/state/autoupdatekmakmb). The folder is made readable by its owner only; each record is
// written atomically.
class FileRestoreStore : public RestoreStore
{
public:
    explicit FileRestoreStore(QString folder = DefaultFolder());

    bool Save(RestoreRecord& record, QString* error) override;
    void Remove(const QString& adapterName) override;
    QList<RestoreRecord> List() override;
    bool OwnerRunning(const RestoreRecord& record) override;

    static QString DefaultFolder();
    const QString& Folder() const { return folder_; }
    QString PathFor(const QString& adapterName) const;

    // Start time of a process (clock ticks since boot, from /proc), 0 when it does not run.
    static qint64 ProcessStart(qint64 pid);

private:
    QString folder_;
};
