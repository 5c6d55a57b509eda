#pragma once

#include "core/diag/SafeFileBackend.h"

// SafeFile on POSIX: a name is opened without following a link in its place (O_NOFOLLOW) and without
// blocking on a FIFO (O_NONBLOCK), and what was opened is checked by its descriptor, so nothing can be
// swapped in between the check and the use.
class PosixSafeFile : public SafeFileBackend
{
public:
    bool Write(const QString& path, const QByteArray& bytes, SafeFile::Mode mode, QString* error) override;
    bool OpenForReading(const QString& path, QFile& file, QString* error) override;
};
