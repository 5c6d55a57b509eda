#pragma once

#include <QString>
#include <memory>

// Where the TFTP server gets the bytes of a requested file. The server hands over only bare names
// (no folder parts). A file is opened once per read request and read block by block from then on, so
// a transfer holds a small window of the file, never the whole of it.
class TftpFileSource
{
public:
    enum class Status { Ok, Missing, TooLarge };

    // An opened file. Its size is fixed when it is opened; a file that shrinks meanwhile reads short.
    class File
    {
    public:
        virtual ~File() = default;
        virtual qint64 Size() const = 0;
        // Up to `count` bytes from `offset` into `to`: the number read, fewer at the end of the file,
        // -1 on a read error.
        virtual qint64 ReadAt(qint64 offset, char* to, qint64 count) = 0;
    };

    struct Opened
    {
        Status status = Status::Missing;
        std::unique_ptr<File> file; // set when Ok
    };

    virtual ~TftpFileSource() = default;
    // The file `name`; TooLarge when it holds more than `maxBytes`.
    virtual Opened Open(const QString& name, qint64 maxBytes) = 0;
    // The full path tried for `name`, as the error box shows it.
    virtual QString PathFor(const QString& name) const = 0;
};
