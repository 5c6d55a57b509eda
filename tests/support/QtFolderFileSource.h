#pragma once

#include "core/update/tftp/TftpFileSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

// The working folder as the TFTP server of a core test sees it, read with Qt: regular files directly in
// the folder by their bare names, opened once and read at an offset.
class QtFolderFileSource : public TftpFileSource
{
public:
    explicit QtFolderFileSource(QString folder)
        : folder_(std::move(folder))
    {
    }

    Opened Open(const QString& name, qint64 maxBytes) override
    {
        Opened result;
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
            name == QLatin1String(".") || name == QLatin1String(".."))
            return result;
        const QFileInfo info(PathFor(name));
        if (info.isSymLink() || !info.isFile())
            return result;
        auto file = std::make_unique<QtFile>(PathFor(name));
        if (!file->Open())
            return result;
        if (file->Size() > maxBytes) {
            result.status = Status::TooLarge;
            return result;
        }
        result.status = Status::Ok;
        result.file = std::move(file);
        return result;
    }

    QString PathFor(const QString& name) const override { return QDir(folder_).filePath(name); }

private:
    class QtFile : public File
    {
    public:
        explicit QtFile(const QString& path)
            : file_(path)
        {
        }
        bool Open()
        {
            if (!file_.open(QIODevice::ReadOnly))
                return false;
            size_ = file_.size();
            return true;
        }
        qint64 Size() const override { return size_; }
        qint64 ReadAt(qint64 offset, char* to, qint64 count) override
        {
            return file_.seek(offset) ? file_.read(to, count) : -1;
        }

    private:
        QFile file_;
        qint64 size_ = 0;
    };

    QString folder_;
};
