// Without a backend installed, SafeFile writes and reads nothing: there is no weaker way in core to fall
// back on, and the caller hears why.
#include "core/diag/SafeFile.h"
#include "core/diag/SafeFileBackend.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SafeFileInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(saved, nullptr) << "every test process installs one";
        SafeFile::Install(nullptr);
    }
    void TearDown() override { SafeFile::Install(saved); }

    SafeFileBackend* const saved = SafeFile::Installed();
    QTemporaryDir dir;
};

TEST_F(SafeFileInstall, EveryWriteAndReadFailsWithTheReason)
{
    const QString path = dir.filePath(QStringLiteral("Log.txt"));
    const QString reason = path + QStringLiteral(": нет безопасного доступа к файлам (программа его не подключила)");
    for (const SafeFile::Mode mode : {SafeFile::Mode::Append, SafeFile::Mode::Truncate}) {
        QString error;
        EXPECT_FALSE(SafeFile::Write(path, "line", mode, &error));
        EXPECT_EQ(error, reason);
        EXPECT_FALSE(SafeFile::Write(path, "line", mode)) << "no reason asked for";
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing written some other way";

    SafeFile::Install(saved);
    ASSERT_TRUE(SafeFile::Write(path, "line", SafeFile::Mode::Truncate));
    SafeFile::Install(nullptr);
    QByteArray out = "stale";
    QString error;
    EXPECT_FALSE(SafeFile::Read(path, 100, out, &error));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(error, reason);
    QFile file;
    EXPECT_FALSE(SafeFile::OpenForReading(path, file, &error));
    EXPECT_FALSE(file.isOpen());
}

// The calls go to the backend installed, with the caller's arguments; Read bounds what it hands back.
class CountingBackend : public SafeFileBackend
{
public:
    bool Write(const QString& path, const QByteArray& bytes, SafeFile::Mode mode, QString*) override
    {
        writes << QStringLiteral("%1 %2 %3").arg(path, QString::fromLatin1(bytes)).arg(int(mode));
        return true;
    }
    bool OpenForReading(const QString& path, QFile& file, QString*) override
    {
        file.setFileName(path);
        return file.open(QIODevice::ReadOnly);
    }
    QStringList writes;
};

TEST_F(SafeFileInstall, CallsGoToTheInstalledBackend)
{
    CountingBackend backend;
    SafeFile::Install(&backend);
    EXPECT_TRUE(SafeFile::Write(QStringLiteral("/nowhere/a"), "x", SafeFile::Mode::Append));
    EXPECT_EQ(backend.writes, QStringList{QStringLiteral("/nowhere/a x 0")});
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nowhere/a")));

    const QString path = dir.filePath(QStringLiteral("f"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    QByteArray out;
    QString error;
    EXPECT_TRUE(SafeFile::Read(path, 5, out, &error));
    EXPECT_EQ(out, QByteArray("12345"));
    EXPECT_FALSE(SafeFile::Read(path, 4, out, &error));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(error, path + QStringLiteral(" больше 4 байт"));
}

} // namespace
