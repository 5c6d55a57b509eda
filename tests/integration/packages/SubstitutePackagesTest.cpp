// The substitute packages the build writes into the firmware folder, read back with tar.
#include "core/catalogue/FirmwareCatalogue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The build's own output, which the tests only read; runs of the generator go to temporary folders
// instead.
const QString kFirmwareDir = QStringLiteral(KM_BIN_DIR "/firmware");
const QString kGenerator = QStringLiteral(KM_BIN_DIR "/../tools/km_package_generator");

struct TarRun
{
    int status = -1;
    QByteArray out;
};

// A tar that crashes is reported as -1, because exitCode() means something only after a normal
// exit. Only standard output is kept, so tar's messages never mix into the compared bytes.
TarRun Tar(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("tar"), args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput()};
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a comparison
// notices a missing file only if the other side has content.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Expected versions come from the catalogue in the firmware folder, so a new version there needs
// no change in the tests.
FirmwareCatalogue Catalogue()
{
    FirmwareCatalogue c;
    ReadFirmwareCatalogue(kFirmwareDir, c);
    return c;
}

// Returns the generator's exit code, or a negative value from QProcess::execute if it could not
// start or crashed.
int Generate(const QString& outDir, const QStringList& extra = {})
{
    return QProcess::execute(kGenerator, QStringList{QStringLiteral("--catalogue"),
                                                     QStringLiteral(KM_SOURCE_DIR "/resources/firmware/VersionIni"),
                                                     QStringLiteral("--out"), outDir} +
                                             extra);
}

TEST(SubstitutePackages, SizesOfTheVendorPackages)
{
    // The two archives are whole numbers of 512-byte tar blocks: 30720 is 60 and 12779520 is
    // 24960. A missing file has size 0 and fails here too.
    EXPECT_EQ(QFileInfo(kFirmwareDir + QStringLiteral("/upgrader")).size(), 30720);
    EXPECT_EQ(QFileInfo(kFirmwareDir + QStringLiteral("/firmware0")).size(), 12779520);
    EXPECT_EQ(QFileInfo(kFirmwareDir + QStringLiteral("/firmwarekmarevb")).size(), 13829160);
}

TEST(SubstitutePackages, UpgraderIsAnArchiveWithTheScriptAndTheVersion)
{
    const QString upgrader = kFirmwareDir + QStringLiteral("/upgrader");
    const TarRun list = Tar({QStringLiteral("-tvf"), upgrader});
    ASSERT_EQ(list.status, 0);
    // Without trimmed() the last newline would add an empty third member.
    const QList<QByteArray> members = list.out.trimmed().split('\n');
    ASSERT_EQ(members.size(), 2) << list.out.toStdString();
    EXPECT_TRUE(members[0].startsWith("-rwxr-xr-x")) << "run.sh must be executable";
    // The leading space makes the whole member name match, not just its end.
    EXPECT_TRUE(members[0].endsWith(" run.sh"));
    EXPECT_TRUE(members[1].endsWith(" VERSION"));

    const QByteArray script = Tar({QStringLiteral("-xOf"), upgrader, QStringLiteral("run.sh")}).out;
    EXPECT_TRUE(script.startsWith("#!/bin/sh\n"));
    // The console lines the update watches for, in the order the terminal prints them.
    const qsizetype unpack = script.indexOf("echo \"Error unpacking firmware, upgrade aborted\"; exit 1;");
    const qsizetype upgrading = script.indexOf("echo \"Upgrading firmware\"");
    const qsizetype done = script.indexOf("echo \"Update successfull\"");
    // indexOf gives -1 for a missing line, so this chain fails on absence as well as on wrong
    // order.
    EXPECT_GT(unpack, 0);
    EXPECT_GT(upgrading, unpack);
    EXPECT_GT(done, upgrading);
    // The script takes the server as its first argument and the remote file name as its second.
    EXPECT_TRUE(script.contains("tftp -g -r \"$2\" -l /tmp/firmware.tgz $1\n"));

    const FirmwareCatalogue c = Catalogue();
    EXPECT_EQ(Tar({QStringLiteral("-xOf"), upgrader, QStringLiteral("VERSION")}).out,
              c.KmaRgEntry.VersionText().toLatin1() + '\n');
}

TEST(SubstitutePackages, FirmwareArchiveCarriesTheVersionFirst)
{
    const QString firmware = kFirmwareDir + QStringLiteral("/firmware0");
    const TarRun list = Tar({QStringLiteral("-tf"), firmware});
    ASSERT_EQ(list.status, 0);
    // tar lists members in archive order, so this fixes their order and rules out extra ones.
    EXPECT_EQ(list.out, QByteArray("VERSION\nkernel.bin\nrootfs.bin\n"));
    EXPECT_EQ(Tar({QStringLiteral("-xOf"), firmware, QStringLiteral("VERSION")}).out,
              Catalogue().KmaRgEntry.VersionText().toLatin1() + '\n');
}

TEST(SubstitutePackages, RevBImageStartsWithMagicAndVersion)
{
    QFile f(kFirmwareDir + QStringLiteral("/firmwarekmarevb"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 4 bytes of magic, then a 32-byte version field.
    const QByteArray head = f.read(36);
    EXPECT_EQ(head.left(4), QByteArray("VRNA"));
    const QByteArray version = Catalogue().KmaRevBEntry.VersionText().toLatin1();
    // The field is padded with zeros: a 10-character version is followed by 22 of them.
    EXPECT_EQ(head.mid(4), version + QByteArray(32 - version.size(), '\0'));
}

TEST(SubstitutePackages, GeneratorIsDeterministicAndMakesSmallVariants)
{
    QTemporaryDir a, b;
    ASSERT_EQ(Generate(a.path()), 0);
    // A timestamp or random value in the output would show up as a difference from the build's
    // copy.
    for (const char* name : {"upgrader", "firmware0", "firmwarekmarevb"})
        EXPECT_EQ(Bytes(a.filePath(QString::fromLatin1(name))),
                  Bytes(kFirmwareDir + QLatin1Char('/') + QString::fromLatin1(name)))
            << name << " differs between two runs";

    ASSERT_EQ(Generate(b.path(), {QStringLiteral("--firmware-blocks"), QStringLiteral("40"),
                                  QStringLiteral("--revb-bytes"), QStringLiteral("5000")}),
              0);
    EXPECT_EQ(QFileInfo(b.filePath(QStringLiteral("firmware0"))).size(), 40 * 512);
    EXPECT_EQ(Tar({QStringLiteral("-tf"), b.filePath(QStringLiteral("firmware0"))}).status, 0);
    EXPECT_EQ(QFileInfo(b.filePath(QStringLiteral("firmwarekmarevb"))).size(), 5000);
    // The size options must not alter the header.
    EXPECT_EQ(Bytes(b.filePath(QStringLiteral("firmwarekmarevb"))).left(36),
              Bytes(kFirmwareDir + QStringLiteral("/firmwarekmarevb")).left(36));
    // Three blocks would be used up by the tar headers of the three members, leaving no room for
    // content.
    EXPECT_NE(Generate(b.path(), {QStringLiteral("--firmware-blocks"), QStringLiteral("3")}), 0);
    // No half-written file is left behind by a refused run.
    EXPECT_EQ(QDir(b.path()).entryList(QDir::Files).size(), 3);
}

} // namespace
