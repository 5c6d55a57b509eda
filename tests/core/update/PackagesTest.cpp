#include "core/update/Packages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parses the built-in catalogue anew on each call, so a test can change an entry in its copy
// without touching another test's.
FirmwareCatalogue Catalogue()
{
    FirmwareCatalogue c;
    ParseFirmwareCatalogue(BuiltInCatalogue(), c);
    return c;
}

void Put(const QString& path, const QByteArray& bytes)
{
    // The file is flushed and closed when f goes out of scope, so the bytes are on disk once the
    // helper returns.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray Get(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that can't be opened apart from an empty one in a comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty working
// folder, three readable sources and an unchanged catalogue.
class PackagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(firmware.isValid() && work.isValid());
        Put(firmware.filePath(QStringLiteral("firmware0")), QByteArray(3000, 'f'));
        Put(firmware.filePath(QStringLiteral("upgrader")), QByteArray(1024, 'u'));
        Put(firmware.filePath(QStringLiteral("firmwarekmarevb")), QByteArray("VRNA3.14.2.22") + QByteArray(70000, 'b'));
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would fail the
    // comparisons; sorting by name gives the lists a fixed order.
    QStringList WorkFiles() const { return QDir(work.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir firmware;
    QTemporaryDir work;
    FirmwareCatalogue catalogue = Catalogue();
};

TEST_F(PackagesTest, WhatEachTypeWritesInOrder)
{
    const QList<PackageFile> kma = PackagesOf(QStringLiteral("KMA-RG"), catalogue);
    ASSERT_EQ(kma.size(), 2);
    EXPECT_EQ(kma[0].source, QStringLiteral("firmware0"));
    EXPECT_EQ(kma[0].servedName, QStringLiteral("firmware.tgz"));
    EXPECT_EQ(kma[1].source, QStringLiteral("upgrader"));
    EXPECT_EQ(kma[1].servedName, QStringLiteral("upgrader.tgz"));
    // The served name of this type comes from the catalogue entry, while the source name is fixed;
    // RevBWritesOneImageUnderTheCatalogueName changes the entry to show it.
    const QList<PackageFile> revb = PackagesOf(QStringLiteral("KMA-RG:rev.B"), catalogue);
    ASSERT_EQ(revb.size(), 1);
    EXPECT_EQ(revb[0].source, QStringLiteral("firmwarekmarevb"));
    EXPECT_EQ(revb[0].servedName, QStringLiteral("kma-rg-revb-r3.14.2.22.fw.bin"));
    // Types without packages give an empty list, not an error. The lower-case "kma-rg" shows that
    // the match is case-sensitive.
    for (const char* other : {"KMB-RG", "KMB-RG:rev.B", "KMB-RG:rev.C", "KMB-2", "kma-rg", ""})
        EXPECT_TRUE(PackagesOf(QString::fromLatin1(other), catalogue).isEmpty()) << other;
}

TEST_F(PackagesTest, KmaRgWritesBothArchivesByteForByteReplacingOldCopies)
{
    // The old copy is longer than the new one, 50000 bytes against 1024, so writing over it
    // without truncation would leave a tail and fail the comparison below.
    Put(work.filePath(QStringLiteral("upgrader.tgz")), QByteArray(50000, 'o')); // left from an earlier run
    WritePackages(QStringLiteral("KMA-RG"), catalogue, firmware.path(), work.path());
    EXPECT_EQ(WorkFiles(), (QStringList{QStringLiteral("firmware.tgz"), QStringLiteral("upgrader.tgz")}));
    EXPECT_EQ(Get(work.filePath(QStringLiteral("firmware.tgz"))), QByteArray(3000, 'f'));
    EXPECT_EQ(Get(work.filePath(QStringLiteral("upgrader.tgz"))), QByteArray(1024, 'u'));
}

TEST_F(PackagesTest, RevBWritesOneImageUnderTheCatalogueName)
{
    catalogue.KmaRevBEntry.FileName = QStringLiteral("kma-rg-revb-r3.15.0.1.fw.bin");
    WritePackages(QStringLiteral("KMA-RG:rev.B"), catalogue, firmware.path(), work.path());
    EXPECT_EQ(WorkFiles(), QStringList{QStringLiteral("kma-rg-revb-r3.15.0.1.fw.bin")});
    EXPECT_EQ(Get(work.filePath(QStringLiteral("kma-rg-revb-r3.15.0.1.fw.bin"))),
              Get(firmware.filePath(QStringLiteral("firmwarekmarevb"))));
}

// A package that cannot be read stops everything before the first file is written.
struct BadSourceCase
{
    const char* label;
    const char* type;
    const char* broken; // package in the firmware folder that is replaced
    const char* kind;   // "missing", "folder", "fifo", "unreadable"
    const char* message;
};

// Joins the fixture's folders with a table row; each row runs as a test of its own, with fresh
// folders.
class PackageSourceTest : public PackagesTest, public ::testing::WithParamInterface<BadSourceCase>
{
};

TEST_P(PackageSourceTest, ErrorNamesThePathAndNothingIsWritten)
{
    const BadSourceCase c = GetParam();
    const QString path = firmware.filePath(QString::fromLatin1(c.broken));
    // For "missing" this removal is the whole setup; the other kinds put something unreadable
    // under the same name.
    QFile::remove(path);
    const QString kind = QString::fromLatin1(c.kind);
    if (kind == QLatin1String("folder")) {
        ASSERT_TRUE(QDir().mkdir(path));
    }
    if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading normally blocks until a writer comes, so code that opened the
        // source without care would hang here instead of reporting an error.
        ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    }
    if (kind == QLatin1String("unreadable")) {
        // Permission bits don't stop root from reading, so the case can't be set up for that user.
        if (geteuid() == 0)
            GTEST_SKIP() << "root reads every file";
        Put(path, "x");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    try {
        WritePackages(QString::fromLatin1(c.type), catalogue, firmware.path(), work.path());
        FAIL() << "no error";
    } catch (const PackageError& e) {
        // The message is the row's text, a colon, a line break and the full path, so the user sees
        // which file is at fault.
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.message) + QStringLiteral(":\n") + path);
    }
    // The upgrader rows carry the weight here: firmware0 comes first in the list and is readable,
    // so a loop that read and wrote one package at a time would already have left firmware.tgz
    // behind.
    EXPECT_TRUE(WorkFiles().isEmpty());
}

// The label becomes the end of the test's name, where GoogleTest accepts letters, digits and
// underscores, hence "upgrader_missing" and not a name with spaces.
INSTANTIATE_TEST_SUITE_P(
    Sources, PackageSourceTest,
    ::testing::Values(
        BadSourceCase{"upgrader_missing", "KMA-RG", "upgrader", "missing", "Не найден файл обновления"},
        BadSourceCase{"firmware_missing", "KMA-RG", "firmware0", "missing", "Не найден файл обновления"},
        BadSourceCase{"revb_missing", "KMA-RG:rev.B", "firmwarekmarevb", "missing", "Не найден файл обновления"},
        BadSourceCase{"upgrader_folder", "KMA-RG", "upgrader", "folder", "Не удалось прочитать файл обновления"},
        BadSourceCase{"revb_fifo", "KMA-RG:rev.B", "firmwarekmarevb", "fifo", "Не удалось прочитать файл обновления"},
        BadSourceCase{"firmware_unreadable", "KMA-RG", "firmware0", "unreadable",
                      "Не удалось прочитать файл обновления"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PackagesTest, CatalogueNameThatLeavesTheWorkingFolderIsRefused)
{
    // The drive prefix and the backslash are ordinary characters in a Linux file name, yet they
    // are refused as well, since they have a meaning in Windows paths. The empty name would denote
    // the folder itself.
    for (const char* name : {"../evil.bin", "sub/evil.bin", "C:evil.bin", "..\\evil.bin", ""}) {
        catalogue.KmaRevBEntry.FileName = QString::fromLatin1(name);
        EXPECT_THROW(WritePackages(QStringLiteral("KMA-RG:rev.B"), catalogue, firmware.path(), work.path()),
                     PackageError)
            << name;
    }
    EXPECT_TRUE(WorkFiles().isEmpty());
    // This is where "../evil.bin" would land: beside the working folder, out of reach of
    // WorkFiles.
    EXPECT_FALSE(QFile::exists(QFileInfo(work.path()).dir().filePath(QStringLiteral("evil.bin"))));
}

TEST_F(PackagesTest, DeleteRemovesOnlyTheTypesFilesAndSkipsMissingOnes)
{
    WritePackages(QStringLiteral("KMA-RG"), catalogue, firmware.path(), work.path());
    WritePackages(QStringLiteral("KMA-RG:rev.B"), catalogue, firmware.path(), work.path());
    Put(work.filePath(QStringLiteral("Report.html")), "keep");

    DeletePackages(QStringLiteral("KMB-RG"), catalogue, work.path());
    // Two archives, one image and the report make four; KMB-RG has no packages, so nothing is
    // deleted.
    EXPECT_EQ(WorkFiles().size(), 4);
    DeletePackages(QStringLiteral("KMA-RG"), catalogue, work.path());
    // The sort is case-sensitive, so the capital R comes before the small k.
    EXPECT_EQ(WorkFiles(),
              (QStringList{QStringLiteral("Report.html"), QStringLiteral("kma-rg-revb-r3.14.2.22.fw.bin")}));
    DeletePackages(QStringLiteral("KMA-RG"), catalogue, work.path()); // already gone: nothing happens
    DeletePackages(QStringLiteral("KMA-RG:rev.B"), catalogue, work.path());
    EXPECT_EQ(WorkFiles(), QStringList{QStringLiteral("Report.html")});
}

} // namespace
