#include "core/catalogue/FirmwareCatalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

TEST(Catalogue, BuiltInCopyReadsTodaysVersions)
{
    FirmwareCatalogue c;
    ParseFirmwareCatalogue(BuiltInCatalogue(), c);
    EXPECT_EQ(c.KmaRgEntry.FileName, "kma_rg_77xxWiFi_6.1.1.tgz");
    EXPECT_EQ(c.KmaRgEntry.VersionText(), "6.1.1");
    EXPECT_EQ(c.KmbEntry.FileName, "kmb_rg_77xx.bin");
    EXPECT_EQ(c.KmbEntry.Version, (QList<int32_t>{2, 2, 1339}));
    EXPECT_EQ(c.KmaRevBEntry.FileName, "kma-rg-revb-r3.14.2.22.fw.bin");
    EXPECT_EQ(c.KmaRevBEntry.VersionText(), "3.14.2.22");
}

TEST(Catalogue, ShippedFileEqualsBuiltInCopy)
{
    QFile f(QStringLiteral(KM_SOURCE_DIR "/resources/firmware/VersionIni"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, line ends included: a change to one copy must be made in the other
    // too.
    EXPECT_EQ(f.readAll(), BuiltInCatalogue());
}

TEST(Catalogue, FailuresKeepWhatWasReadBefore)
{
    struct Row
    {
        const char* name;
        QByteArray data;
        bool throws;
        QString kmaText, kmbText, revBText;
    };
    // In "short", a, 6, 1, 1 fill the first entry, then b and 2 start the second before the text
    // ends: 6.1.1, 2.0.0 and an untouched 0.0.0.0. The first row has all 13 values, so its extra
    // line does no harm.
    const Row rows[] = {
        {"lf line ends and extra line", "a\n6\n1\n1\nb\n2\n2\n1339\nc\n3\n14\n2\n22\nextra\n", false, "6.1.1", "2.2.1339", "3.14.2.22"},
        {"short", "a\r\n6\r\n1\r\n1\r\nb\r\n2\r\n", true, "6.1.1", "2.0.0", "0.0.0.0"},
        {"non-numeric", "a\r\n6\r\nx\r\n1\r\n", true, "6.0.0", "0.0.0", "0.0.0.0"},
        {"empty", "", true, "0.0.0", "0.0.0", "0.0.0.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FirmwareCatalogue c;
        bool threw = false;
        try {
            ParseFirmwareCatalogue(row.data, c);
        } catch (const CatalogueError&) {
            threw = true;
        }
        EXPECT_EQ(threw, row.throws);
        EXPECT_EQ(c.KmaRgEntry.VersionText(), row.kmaText);
        EXPECT_EQ(c.KmbEntry.VersionText(), row.kmbText);
        EXPECT_EQ(c.KmaRevBEntry.VersionText(), row.revBText);
    }
}

TEST(Catalogue, FolderFileWinsOverBuiltInCopy)
{
    QTemporaryDir dir;
    FirmwareCatalogue fallback;
    // The folder is still empty here, so the built-in copy is used.
    ReadFirmwareCatalogue(dir.path(), fallback);
    EXPECT_EQ(fallback.KmaRgEntry.VersionText(), "6.1.1");

    QFile f(dir.filePath(QStringLiteral("VersionIni")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("k\r\n7\r\n0\r\n2\r\nb\r\n2\r\n8\r\n100\r\nr\r\n3\r\n15\r\n0\r\n1\r\n");
    f.close();
    FirmwareCatalogue c;
    ReadFirmwareCatalogue(dir.path(), c);
    EXPECT_EQ(c.KmaRgEntry.VersionText(), "7.0.2");
    EXPECT_EQ(c.KmaRevBEntry.VersionText(), "3.15.0.1");
}

// A FIFO (or a device) in the place of the catalogue is refused at once instead of hanging the start.
TEST(Catalogue, AFifoIsNoCatalogue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VersionIni"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Reads on another thread, so that a hang shows as a timeout instead of stopping the whole
    // test program.
    auto reading = std::async(std::launch::async, [&] {
        FirmwareCatalogue c;
        try {
            ReadFirmwareCatalogue(dir.path(), c);
        } catch (const CatalogueError&) {
            return true;
        }
        return false;
    });
    const bool done = reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!done) {
        // Let the hung reader go, so the test can end.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        // Opening and closing the write end releases a reader blocked on the FIFO, which then
        // meets the end of the file.
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_TRUE(done);
    // get waits for the reader to finish, so a hung one must be released first. True means that
    // CatalogueError was thrown.
    EXPECT_TRUE(reading.get());
}
