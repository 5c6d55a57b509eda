// SafeFile through the platform's backend, as every program installs it: names in a folder others can
// write to, with links, FIFOs, devices and oversized files planted in their place.
#include "core/diag/SafeFile.h"
#include "platform/linux/PosixSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SafeFileTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(dynamic_cast<PosixSafeFile*>(SafeFile::Installed()), nullptr) << "the platform's backend";
        victim = Path("victim.txt");
        Put(victim, "precious");
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static void Put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray Get(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    void Fifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }

    void TearDown() override
    {
        for (const int fd : readers) {
            char byte;
            EXPECT_LE(::read(fd, &byte, 1), 0) << "nothing was written into a FIFO";
            ::close(fd);
        }
    }

    QTemporaryDir dir;
    QString victim;
    std::vector<int> readers;
};

struct PlantedCase
{
    const char* label;
    // Plants something under the name and returns the name.
    std::function<QString(SafeFileTest&)> plant;
    const char* reason; // part of the error text
};

// Every one is refused whichever way the write goes, at once (a FIFO with no reader would block an open
// for writing for ever), and nothing reaches the file a link points to.
TEST_F(SafeFileTest, WriteRefusesWhatIsNoRegularFileOfItsOwnName)
{
    const std::vector<PlantedCase> cases = {
        {"link to a file",
         [](SafeFileTest& t) {
             const QString p = t.Path("link");
             EXPECT_TRUE(QFile::link(t.victim, p));
             return p;
         },
         "— символическая ссылка"},
        {"dangling link",
         [](SafeFileTest& t) {
             const QString p = t.Path("dangling");
             EXPECT_TRUE(QFile::link(t.Path("created-through-the-link"), p));
             return p;
         },
         "— символическая ссылка"},
        {"link to a FIFO",
         [](SafeFileTest& t) {
             if (!QFileInfo::exists(t.Path("fifo-target")))
                 t.Fifo(t.Path("fifo-target"));
             const QString p = t.Path("to-fifo");
             EXPECT_TRUE(QFile::link(t.Path("fifo-target"), p));
             return p;
         },
         "— символическая ссылка"},
        {"FIFO without a reader",
         [](SafeFileTest& t) {
             const QString p = t.Path("fifo");
             t.Fifo(p);
             return p;
         },
         ": "}, // the system's own reason: no reader
        {"FIFO with a reader",
         [](SafeFileTest& t) {
             const QString p = t.Path("read-fifo");
             t.Fifo(p);
             t.readers.push_back(::open(QFile::encodeName(p).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
             EXPECT_GE(t.readers.back(), 0);
             return p;
         },
         "— не обычный файл"},
        {"device", [](SafeFileTest&) { return QStringLiteral("/dev/null"); }, "— не обычный файл"},
        {"folder",
         [](SafeFileTest& t) {
             const QString p = t.Path("folder");
             EXPECT_TRUE(QDir().mkdir(p));
             return p;
         },
         ": "},
    };
    for (const PlantedCase& c : cases) {
        for (const SafeFile::Mode mode : {SafeFile::Mode::Truncate, SafeFile::Mode::Append}) {
            const QString path = c.plant(*this);
            QString error;
            EXPECT_FALSE(SafeFile::Write(path, "overwritten", mode, &error)) << c.label;
            EXPECT_TRUE(error.startsWith(path) && error.contains(QString::fromUtf8(c.reason)))
                << c.label << ": " << error.toStdString();
            if (path.startsWith(dir.path() + u'/')) { // never a device of the machine
                QFile::remove(path);
                QDir(path).removeRecursively();
            }
        }
    }
    EXPECT_EQ(Get(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(Path("created-through-the-link")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{QStringLiteral("fifo-target"), QStringLiteral("victim.txt")}));
}

TEST_F(SafeFileTest, WriteMakesTruncatesAndAppendsRegularFiles)
{
    const QString path = Path("log.txt");
    ASSERT_TRUE(SafeFile::Write(path, "first\n", SafeFile::Mode::Append));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions())
        << "made for its owner to write only";
    ASSERT_TRUE(SafeFile::Write(path, "second\n", SafeFile::Mode::Append));
    EXPECT_EQ(Get(path), QByteArray("first\nsecond\n"));
    ASSERT_TRUE(SafeFile::Write(path, "new", SafeFile::Mode::Truncate));
    EXPECT_EQ(Get(path), QByteArray("new"));
    ASSERT_TRUE(SafeFile::Write(path, QByteArray(), SafeFile::Mode::Truncate));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    const QByteArray binary = QByteArray("\0\xff\r\n", 4).repeated(300000);
    ASSERT_TRUE(SafeFile::Write(path, binary, SafeFile::Mode::Truncate));
    EXPECT_EQ(Get(path), binary);

    QString error;
    EXPECT_FALSE(SafeFile::Write(Path("no-such-folder/log.txt"), "x", SafeFile::Mode::Append, &error));
    EXPECT_TRUE(error.startsWith(Path("no-such-folder/log.txt") + QStringLiteral(": "))) << error.toStdString();
}

// A link to a regular file may be read (the firmware folder may link its files); what would hang or never
// end, or would not fit, is refused with its reason before anything is read.
TEST_F(SafeFileTest, ReadTakesRegularFilesOfBoundedSizeOnly)
{
    ASSERT_TRUE(QFile::link(victim, Path("link")));
    Fifo(Path("fifo"));
    ASSERT_TRUE(QFile::link(Path("fifo"), Path("to-fifo")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Path("to-zero")));
    QFile big(Path("big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(8) << 30)); // sparse 8 GiB
    big.close();

    struct Case
    {
        QString path;
        qint64 max;
        bool ok;
        QByteArray bytes;
        QString reason;
    };
    const QString bigPath = Path("big");
    const std::vector<Case> cases = {
        {victim, 8, true, "precious", {}},
        {Path("link"), 8, true, "precious", {}},
        {victim, 7, false, {}, victim + QStringLiteral(" больше 7 байт")},
        {Path("fifo"), 1 << 20, false, {}, Path("fifo") + QStringLiteral(" — не обычный файл")},
        {Path("to-fifo"), 1 << 20, false, {}, Path("to-fifo") + QStringLiteral(" — не обычный файл")},
        {Path("to-zero"), 1 << 20, false, {}, Path("to-zero") + QStringLiteral(" — не обычный файл")},
        {QStringLiteral("/dev/zero"), 1 << 20, false, {}, QStringLiteral("/dev/zero — не обычный файл")},
        {dir.path(), 1 << 20, false, {}, dir.path() + QStringLiteral(" — не обычный файл")},
        {bigPath, 1 << 20, false, {}, bigPath + QStringLiteral(" больше 1048576 байт")},
    };
    for (const Case& c : cases) {
        QByteArray out = "stale";
        QString error;
        EXPECT_EQ(SafeFile::Read(c.path, c.max, out, &error), c.ok) << c.path.toStdString();
        EXPECT_EQ(out, c.bytes) << c.path.toStdString();
        EXPECT_EQ(error, c.reason) << c.path.toStdString();
    }

    QByteArray out;
    QString error;
    EXPECT_FALSE(SafeFile::Read(Path("absent"), 100, out, &error));
    EXPECT_TRUE(error.startsWith(Path("absent") + QStringLiteral(": "))) << error.toStdString();
    // Kernel files say a size of 0 and still have their text: the platform reads its own status so.
    ASSERT_TRUE(SafeFile::Read(QStringLiteral("/proc/self/stat"), 64 * 1024, out, &error)) << error.toStdString();
    EXPECT_TRUE(out.contains(QByteArray::number(qint64(::getpid())))) << out.constData();
}

// A file opened for reading as it goes is the regular file it was checked to be, with no reason left.
TEST_F(SafeFileTest, OpenForReadingHandsOverTheCheckedFile)
{
    QFile file;
    QString error;
    ASSERT_TRUE(SafeFile::OpenForReading(victim, file, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(file.readAll(), QByteArray("precious"));

    Fifo(Path("fifo"));
    QFile fifo;
    EXPECT_FALSE(SafeFile::OpenForReading(Path("fifo"), fifo, &error));
    EXPECT_FALSE(fifo.isOpen());
    EXPECT_EQ(error, Path("fifo") + QStringLiteral(" — не обычный файл"));
}

} // namespace
