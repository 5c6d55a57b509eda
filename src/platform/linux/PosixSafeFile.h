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

    // A system error number in words, in Russian for the errors a person meets with files (the C library's
    // texts are English); others keep the library's text.
    static QString ErrorText(int number);
};
