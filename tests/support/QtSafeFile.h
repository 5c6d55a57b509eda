#pragma once

#include "core/diag/SafeFileBackend.h"

#include <QFileInfo>

// SafeFile for core's tests, in Qt alone (core's tests link no platform): the same refusals with the same
// reasons, each checked by name before the file is opened. That leaves a window in which a link could be
// swapped in, which a test never does; the platform's backend, tested on its own, has no such window.
class QtSafeFile : public SafeFileBackend
{
public:
    bool Write(const QString& path, const QByteArray& bytes, SafeFile::Mode mode, QString* error) override
    {
        const QFileInfo info(path);
        if (info.isSymLink())
            return Tell(error, QStringLiteral("%1 is a symbolic link").arg(path));
        if (info.exists() && !info.isFile())
            return Tell(error, QStringLiteral("%1 is not a regular file").arg(path));
        QFile file(path);
        const QIODevice::OpenMode how = mode == SafeFile::Mode::Append ? QIODevice::Append : QIODevice::Truncate;
        if (!file.open(QIODevice::WriteOnly | how))
            return Tell(error, path + QStringLiteral(": ") + file.errorString());
        if (file.write(bytes) != bytes.size() || !file.flush())
            return Tell(error, path + QStringLiteral(": ") + file.errorString());
        return true;
    }

    bool OpenForReading(const QString& path, QFile& file, QString* error) override
    {
        const QFileInfo info(path); // follows a link, as the platform's backend does for reading
        if (info.exists() && !info.isFile())
            return Tell(error, QStringLiteral("%1 is not a regular file").arg(path));
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return Tell(error, path + QStringLiteral(": ") + file.errorString());
        return true;
    }

private:
    static bool Tell(QString* error, const QString& text)
    {
        if (error)
            *error = text;
        return false;
    }
};
