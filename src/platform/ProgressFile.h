#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// The file through which a child verb hands its progress to the program that runs it (KMCTL_PROGRESS):
// the runner makes it new and reads what is appended as it goes; the child appends one line per change.
// Neither end goes through a symbolic link, and neither takes a FIFO or a device in its place.
class ProgressFile
{
public:
    ~ProgressFile();
    ProgressFile(const ProgressFile&) = delete;
    ProgressFile& operator=(const ProgressFile&) = delete;

    // The runner's end: whatever stands at `path` (a link is removed, never followed) gives way to a new
    // empty file of mode 0600, kept open for reading. Null, with the reason, when it cannot be made.
    static std::unique_ptr<ProgressFile> Create(const QString& path, QString* error = nullptr);
    // The child's end: an existing regular file opened to append. Null, with the reason, for anything
    // else (missing, a link, a FIFO, a device, a folder).
    static std::unique_ptr<ProgressFile> OpenToAppend(const QString& path, QString* error = nullptr);

    // The bytes appended since the last read, at most `maxBytes` of them.
    QByteArray ReadNew(qint64 maxBytes);
    // Appends the line in one write, so the reader never sees two lines mixed. False when it failed.
    bool Append(const QByteArray& line);

private:
    explicit ProgressFile(int fd)
        : fd_(fd)
    {
    }
    int fd_;
};
