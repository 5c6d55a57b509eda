#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

class SafeFileBackend;

// Files the program opens by a fixed name in a folder others can write to (the current folder of a
// program that may run as root): a planted symbolic link must not make it write somewhere else, and a
// FIFO or a device in the place of a file must not hang it or feed it endless bytes.
namespace SafeFile {

enum class Mode { Append, Truncate };

// The backend every call below goes through, for the whole process; it must outlive every call. Without
// one, every write and read fails with the reason: there is no weaker way to fall back on.
void Install(SafeFileBackend* backend);
SafeFileBackend* Installed();

// Writes the bytes to a regular file (made when missing) without following a symbolic link in its
// place. False, with the reason, when the name is a link or no regular file, or writing fails.
bool Write(const QString& path, const QByteArray& bytes, Mode mode, QString* error = nullptr);

// Reads a regular file (a link to one is fine) of at most maxBytes. False, with the reason, for a FIFO,
// a device, a folder, a larger file or a read error.
bool Read(const QString& path, qint64 maxBytes, QByteArray& out, QString* error = nullptr);

// Opens a regular file (a link to one is fine) for reading as it goes, whatever its size. False, with
// the reason, for a FIFO, a device, a folder or a file that cannot be opened.
bool OpenForReading(const QString& path, QFile& file, QString* error = nullptr);

} // namespace SafeFile
