/*
 * Tests SimUstar's List and Read on an archive that the system's tar has just written. MakeArchive
 * puts three small files in a temporary folder, packs them and returns the archive's bytes. One
 * test lists and reads the members back, the other spoils or replaces those bytes and expects List
 * to refuse them.
 */
#include "SimUstar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// An archive as GNU tar writes it in ustar format, with a member in a subfolder.
QByteArray MakeArchive(const QTemporaryDir& dir)
{
    QDir(dir.path()).mkpath(QStringLiteral("a/fw"));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QStringLiteral("a/") + QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    write("run.sh", "#!/bin/sh\necho \"Upgrading firmware\"\n");
    write("VERSION", "6.1.1\n");
    // 1300 bytes fill two 512-byte blocks and 276 bytes of a third, so Read has to stop at the
    // member's size and drop 236 bytes of padding.
    write("fw/kernel.bin", QByteArray(1300, 'k'));
    QProcess tar;
    // The last member is named with a leading "./", yet the test expects "fw/kernel.bin": the
    // prefix must be gone from the listed name.
    tar.start(QStringLiteral("tar"), {QStringLiteral("--format=ustar"), QStringLiteral("-cf"), dir.filePath("x.tar"),
                                      QStringLiteral("-C"), dir.filePath(QStringLiteral("a")), QStringLiteral("run.sh"),
                                      QStringLiteral("VERSION"), QStringLiteral("./fw/kernel.bin")});
    tar.waitForFinished(10000);
    QFile f(dir.filePath(QStringLiteral("x.tar")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(SimUstar, ListsAndReadsMembers)
{
    QTemporaryDir dir;
    const QByteArray archive = MakeArchive(dir);
    ASSERT_EQ(archive.size() % 512, 0);
    QList<SimUstar::Member> members;
    ASSERT_TRUE(SimUstar::List(archive, &members));
    QStringList names;
    for (const auto& m : members)
        names << m.name;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("run.sh"), QStringLiteral("VERSION"), QStringLiteral("fw/kernel.bin")}));
    EXPECT_EQ(SimUstar::Read(archive, QStringLiteral("VERSION")), QByteArray("6.1.1\n"));
    EXPECT_EQ(SimUstar::Read(archive, QStringLiteral("fw/kernel.bin")), QByteArray(1300, 'k'));
    EXPECT_TRUE(SimUstar::Read(archive, QStringLiteral("missing")).isEmpty());
}

TEST(SimUstar, RefusesWhatIsNoArchive)
{
    QTemporaryDir dir;
    const QByteArray good = MakeArchive(dir);
    QByteArray badSum = good;
    badSum[0] = 'X';                       // the name changes, the checksum does not
    // run.sh is 36 bytes long, so its data survives in the 100 bytes kept; what is missing is the
    // rest of its padded block.
    QByteArray cut = good.left(512 + 100); // the first member runs past the end
    // 4 + 2044 bytes make four whole blocks, so the length alone does not give it away.
    QByteArray notTar = QByteArray("VRNA") + QByteArray(2044, 'x');
    QList<SimUstar::Member> members;
    for (const QByteArray& bytes : {badSum, cut, notTar, QByteArray(), QByteArray(1024, '\0')})
        EXPECT_FALSE(SimUstar::List(bytes, &members)) << bytes.size();
}

} // namespace
