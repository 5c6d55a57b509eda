#include "core/update/Packages.h"

#include "core/session/TerminalType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QList<PackageFile> PackagesOf(const QString& devType, const FirmwareCatalogue& catalogue)
{
    if (devType == DevTypes::KmaRg)
        return {{QStringLiteral("firmware0"), QStringLiteral("firmware.tgz")},
                {QStringLiteral("upgrader"), QStringLiteral("upgrader.tgz")}};
    if (devType == DevTypes::KmaRgRevB)
        return {{QStringLiteral("firmwarekmarevb"), catalogue.KmaRevBEntry.FileName}};
    // With an empty list CheckPackages passes and DeletePackages removes nothing.
    return {};
}

bool IsBareFileName(const QString& name)
{
    // The colon is barred because on Windows it can introduce a drive or a file stream. Dots are
    // refused only as the whole name: "v1..2.bin" passes, ".." does not.
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char(':')) && name != QLatin1String("..") && name != QLatin1String(".");
}

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Only regular files are read: a folder, a FIFO or a device in the firmware folder would hang the
// copy or serve garbage.
void CheckSource(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw PackageError(QStringLiteral("Не найден файл обновления:\n%1").arg(Native(path)));
    if (!info.isFile() || !info.isReadable())
        throw PackageError(QStringLiteral("Не удалось прочитать файл обновления:\n%1").arg(Native(path)));
}

void CopyPackage(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw PackageError(QStringLiteral("Не удалось прочитать файл обновления:\n%1").arg(Native(source)));
    // Written beside the target and renamed at the end, so a half-written package is never served.
    QSaveFile out(target);
    // A throw from here on leaves an existing target as it was, because QSaveFile drops its
    // temporary file unless commit() is reached.
    if (!out.open(QIODevice::WriteOnly))
        throw PackageError(QStringLiteral("Не удалось записать файл обновления:\n%1").arg(Native(target)));
    // The buffer needs no initial content, as only the n bytes just read are written. A file of
    // 150000 bytes goes through as 65536, 65536 and 18928, then a read of 0 ends the loop.
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            throw PackageError(QStringLiteral("Не удалось прочитать файл обновления:\n%1").arg(Native(source)));
        if (n == 0)
            break;
        if (out.write(chunk.constData(), n) != n)
            throw PackageError(QStringLiteral("Не удалось записать файл обновления:\n%1").arg(Native(target)));
    }
    // The target appears only now, and a failure in finishing or renaming the file shows up only
    // in this result.
    if (!out.commit())
        throw PackageError(QStringLiteral("Не удалось записать файл обновления:\n%1").arg(Native(target)));
}

} // namespace

void CheckPackages(const QString& devType, const FirmwareCatalogue& catalogue, const QString& firmwareDir)
{
    const QDir from(firmwareDir);
    for (const PackageFile& p : PackagesOf(devType, catalogue)) {
        // The served name comes from the catalogue file; it must not lead out of the working folder.
        if (!IsBareFileName(p.servedName))
            throw PackageError(
                QStringLiteral("Недопустимое имя файла обновления в каталоге прошивок: \"%1\"").arg(p.servedName));
        CheckSource(from.filePath(p.source));
    }
}

void WritePackages(const QString& devType, const FirmwareCatalogue& catalogue, const QString& firmwareDir,
                   const QString& workDir)
{
    const QList<PackageFile> packages = PackagesOf(devType, catalogue);
    const QDir from(firmwareDir);
    const QDir to(workDir);
    CheckPackages(devType, catalogue, firmwareDir);
    // The empty path is tested separately because QDir takes it as the current directory, which
    // would pass exists().
    if (workDir.isEmpty() || !to.exists())
        throw PackageError(QStringLiteral("Не найдена рабочая папка:\n%1").arg(Native(workDir)));
    // If the second copy throws, the first package stays in the working folder until
    // DeletePackages removes it.
    for (const PackageFile& p : packages)
        CopyPackage(from.filePath(p.source), to.filePath(p.servedName));
}

void DeletePackages(const QString& devType, const FirmwareCatalogue& catalogue, const QString& workDir)
{
    // An empty path would mean the current directory, and files of the same name there would be
    // deleted.
    if (workDir.isEmpty())
        return;
    const QDir dir(workDir);
    // The name is tested again because this function does not depend on CheckPackages having
    // passed.
    for (const PackageFile& p : PackagesOf(devType, catalogue))
        if (IsBareFileName(p.servedName))
            QFile::remove(dir.filePath(p.servedName));
}
