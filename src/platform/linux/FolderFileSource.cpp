#include "platform/linux/FolderFileSource.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DescriptorFile : public TftpFileSource::File
{
public:
    DescriptorFile(int fd, qint64 size)
        : fd_(fd)
        , size_(size)
    {
    }
    ~DescriptorFile() override { ::close(fd_); }
    qint64 Size() const override { return size_; }
    qint64 ReadAt(qint64 offset, char* to, qint64 count) override
    {
        qint64 done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, to + done, size_t(count - done), off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

private:
    int fd_;
    qint64 size_;
};

} // namespace

TftpFileSource::Opened FolderFileSource::Open(const QString& name, qint64 maxBytes)
{
    Opened result;
    // Only a name directly in the folder: no path separator, not the folder itself or its parent.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return result;
    const int dir = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return result;
    // O_NONBLOCK: a FIFO with no writer would otherwise hold the open for ever; it is refused below.
    const int fd = ::openat(dir, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dir);
    if (fd < 0)
        return result;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return result;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        result.status = Status::TooLarge;
        return result;
    }
    result.status = Status::Ok;
    result.file = std::make_unique<DescriptorFile>(fd, qint64(st.st_size));
    return result;
}

QString FolderFileSource::PathFor(const QString& name) const
{
    return QDir::toNativeSeparators(QDir(folder_).filePath(name));
}
