// The Linux file source of the TFTP server: only regular files directly in its folder, never through a
// link, never a FIFO, a device or a file too large to serve.
#include "platform/linux/FolderFileSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray ReadAll(TftpFileSource::File& f)
{
    QByteArray data(int(f.Size()), '\0');
    return f.ReadAt(0, data.data(), data.size()) == data.size() ? data : QByteArray();
}

TEST(FolderFileSource, ServesRegularFilesDirectlyInTheFolderOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir top(root.path());
    ASSERT_TRUE(top.mkdir(QStringLiteral("work")) && top.mkdir(QStringLiteral("outside")));
    const QString dir = top.filePath(QStringLiteral("work"));
    Put(dir + QStringLiteral("/upgrader.tgz"), QByteArray(700, 'u'));
    Put(top.filePath(QStringLiteral("outside/secret.txt")), "secret");
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("folder")));
    Put(dir + QStringLiteral("/folder/inner.tgz"), "inner");
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0644), 0);
    // Links of every kind: to a file of the folder, relative and absolute out of it, to a FIFO, dangling.
    const QList<QPair<QString, QString>> links = {
        {QStringLiteral("link"), QStringLiteral("upgrader.tgz")},
        {QStringLiteral("relative"), QStringLiteral("../outside/secret.txt")},
        {QStringLiteral("absolute"), top.filePath(QStringLiteral("outside/secret.txt"))},
        {QStringLiteral("passwd"), QStringLiteral("/etc/passwd")},
        {QStringLiteral("to_fifo"), QStringLiteral("fifo")},
        {QStringLiteral("dangling"), QStringLiteral("nothing")},
    };
    for (const auto& [name, target] : links)
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir + u'/' + name).constData()), 0);
    FolderFileSource source(dir);

    TftpFileSource::Opened f = source.Open(QStringLiteral("upgrader.tgz"), 1000);
    ASSERT_EQ(f.status, TftpFileSource::Status::Ok);
    EXPECT_EQ(f.file->Size(), 700);
    EXPECT_EQ(ReadAll(*f.file), QByteArray(700, 'u'));
    char tail[10];
    EXPECT_EQ(f.file->ReadAt(695, tail, 10), 5) << "short at the end of the file";
    EXPECT_EQ(source.Open(QStringLiteral("upgrader.tgz"), 699).status, TftpFileSource::Status::TooLarge);
    EXPECT_EQ(source.Open(QStringLiteral("upgrader.tgz"), 700).status, TftpFileSource::Status::Ok);
    for (const char* name : {"folder", "fifo", "absent", "link", "relative", "absolute", "passwd", "to_fifo",
                             "dangling", "folder/inner.tgz", "../work/upgrader.tgz", ".", ".."})
        EXPECT_EQ(source.Open(QString::fromLatin1(name), 1 << 20).status, TftpFileSource::Status::Missing) << name;
    EXPECT_EQ(source.PathFor(QStringLiteral("firmware.tgz")), dir + QStringLiteral("/firmware.tgz"));
}

TEST(FolderFileSource, HugeFileIsRefusedWithoutBeingRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile big(dir.filePath(QStringLiteral("big")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(8) << 30)); // sparse: 8 GiB that would never fit in memory
    big.close();
    EXPECT_EQ(FolderFileSource(dir.path()).Open(QStringLiteral("big"), 33553408).status,
              TftpFileSource::Status::TooLarge);
}

} // namespace
