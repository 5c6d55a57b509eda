#include "update/TftpFileSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TftpFileSource::File FolderFileSource::Read(const QString& name, qint64 maxBytes)
{
    File result;
    const QFileInfo info(QDir(folder_).filePath(name));
    if (!info.isFile())
        return result;
    if (info.size() > maxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // One byte more than allowed tells a file that grew since the size check.
    result.data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.data.clear();
        return result;
    }
    if (result.data.size() > maxBytes) {
        result.data.clear();
        result.status = Status::TooLarge;
        return result;
    }
    result.status = Status::Ok;
    return result;
}

QString FolderFileSource::PathFor(const QString& name) const
{
    return QDir::toNativeSeparators(QDir(folder_).filePath(name));
}
