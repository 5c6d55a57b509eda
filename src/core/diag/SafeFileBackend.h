#pragma once

#include "core/diag/SafeFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The system's side of SafeFile: the checks that need the file as it is opened (a link in the place of the
// name, a FIFO or a device) can only be made by the system's own calls, which core does not make. The
// platform installs one for the whole process at program start (SafeFile::Install).
class SafeFileBackend
{
public:
    virtual ~SafeFileBackend() = default;
    // As SafeFile::Write.
    virtual bool Write(const QString& path, const QByteArray& bytes, SafeFile::Mode mode, QString* error) = 0;
    // As SafeFile::OpenForReading.
    virtual bool OpenForReading(const QString& path, QFile& file, QString* error) = 0;
};
