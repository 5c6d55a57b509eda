#pragma once

#include "core/update/tftp/TftpFileSource.h"

// Serves the regular files directly in one folder. The file is opened relative to the folder and a
// symbolic link is never followed, so nothing outside the folder can be reached through a link; a
// folder, FIFO or device under a requested name counts as missing (reading one could block the server
// or never end).
class FolderFileSource : public TftpFileSource
{
public:
    explicit FolderFileSource(const QString& folder)
        : folder_(folder)
    {
    }
    Opened Open(const QString& name, qint64 maxBytes) override;
    QString PathFor(const QString& name) const override;
    QString Folder() const { return folder_; }

private:
    QString folder_;
};
