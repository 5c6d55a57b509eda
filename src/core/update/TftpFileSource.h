#pragma once

#include <QByteArray>
#include <QString>

// Where the TFTP server gets the bytes of a requested file. The server hands over only bare names
// (no folder parts); the source reads the whole file at once, so each block is a copy out of memory.
class TftpFileSource
{
public:
    enum class Status { Ok, Missing, TooLarge };
    struct File
    {
        Status status = Status::Missing;
        QByteArray data; // the whole file when Ok
    };

    virtual ~TftpFileSource() = default;
    // The file `name`; TooLarge, without reading it, when it holds more than `maxBytes`.
    virtual File Read(const QString& name, qint64 maxBytes) = 0;
    // The full path tried for `name`, as the error box shows it.
    virtual QString PathFor(const QString& name) const = 0;
};

// Serves the regular files of one folder. A folder, FIFO or device under a requested name counts as
// missing: reading one could block the server or never end.
class FolderFileSource : public TftpFileSource
{
public:
    explicit FolderFileSource(const QString& folder)
        : folder_(folder)
    {
    }
    File Read(const QString& name, qint64 maxBytes) override;
    QString PathFor(const QString& name) const override;
    QString Folder() const { return folder_; }

private:
    QString folder_;
};
