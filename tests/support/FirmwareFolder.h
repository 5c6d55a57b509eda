#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// The names and sizes of a firmware folder's packages: the folder the program reads holds them under
// its catalogue's names, the TFTP server serves them under the names a run.sh asks for.
struct FirmwareNames
{
    QString upgrader = QStringLiteral("upgrader");
    QString firmware = QStringLiteral("firmware0");
    QString revBImage = QStringLiteral("firmwarekmarevb");
    int kernelBytes = 200000;
    int imageBytes = 300000;
};

// A firmware folder with small packages of the agreed form: the upgrader and firmware archives and the
// rev.B image, each with the version the terminal reports after its reboot.
struct FirmwareFolder
{
    explicit FirmwareFolder(const FirmwareNames& names = {})
    {
        const QString src = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(src);
        Write(src + QStringLiteral("/run.sh"),
              "#!/bin/sh\n"
              "# $1: \"HOST PORT\" of the TFTP server, $2: name of the firmware archive\n"
              "tftp -g -r \"$2\" -l /tmp/firmware.tgz $1\n"
              "tar -xf /tmp/firmware.tgz -C /tmp/fw || { echo \"Error unpacking firmware, upgrade aborted\"; exit 1; "
              "}\n"
              "echo \"Upgrading firmware\"\n"
              "echo \"Update successfull\"\n");
        Write(src + QStringLiteral("/VERSION"), "6.1.1\n");
        Write(src + QStringLiteral("/kernel.bin"), QByteArray(names.kernelBytes, 'k'));
        Tar(names.upgrader, {QStringLiteral("run.sh"), QStringLiteral("VERSION")});
        Tar(names.firmware, {QStringLiteral("VERSION"), QStringLiteral("kernel.bin")});
        Write(dir.filePath(names.revBImage),
              "VRNA" + QByteArray("3.14.2.22").leftJustified(32, '\0') + QByteArray(names.imageBytes, 'x'));
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void Tar(const QString& name, const QStringList& members)
    {
        QProcess tar;
        tar.start(QStringLiteral("tar"),
                  QStringList{QStringLiteral("--format=ustar"), QStringLiteral("-cf"), dir.filePath(name),
                              QStringLiteral("-C"), dir.filePath(QStringLiteral("src"))} +
                      members);
        ASSERT_TRUE(tar.waitForFinished(10000));
        ASSERT_EQ(tar.exitCode(), 0);
    }
    QTemporaryDir dir;
};
