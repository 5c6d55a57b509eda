#include "core/diag/SafeFile.h"

#include "core/diag/SafeFileBackend.h"

#include <QFile>

#include <atomic>

namespace SafeFile {

namespace {

// Constant-initialised: a backend installed from a static initialiser is never overwritten by this one.
constinit std::atomic<SafeFileBackend*> installed{nullptr};

void Tell(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

SafeFileBackend* Backend(const QString& path, QString* error)
{
    SafeFileBackend* backend = installed.load(std::memory_order_acquire);
    if (!backend)
        Tell(error, QStringLiteral("%1: нет безопасного доступа к файлам (программа его не подключила)").arg(path));
    return backend;
}

} // namespace

void Install(SafeFileBackend* backend)
{
    installed.store(backend, std::memory_order_release);
}

SafeFileBackend* Installed()
{
    return installed.load(std::memory_order_acquire);
}

bool Write(const QString& path, const QByteArray& bytes, Mode mode, QString* error)
{
    SafeFileBackend* backend = Backend(path, error);
    return backend && backend->Write(path, bytes, mode, error);
}

bool OpenForReading(const QString& path, QFile& file, QString* error)
{
    SafeFileBackend* backend = Backend(path, error);
    return backend && backend->OpenForReading(path, file, error);
}

bool Read(const QString& path, qint64 maxBytes, QByteArray& out, QString* error)
{
    out.clear();
    QFile file;
    if (!OpenForReading(path, file, error))
        return false;
    if (file.size() > maxBytes) {
        Tell(error, QStringLiteral("%1 больше %2 байт").arg(path).arg(maxBytes));
        return false;
    }
    out = file.read(maxBytes + 1);
    if (out.size() > maxBytes) {
        out.clear();
        Tell(error, QStringLiteral("%1 больше %2 байт").arg(path).arg(maxBytes));
        return false;
    }
    return true;
}

} // namespace SafeFile
