#include "core/update/PackageRecord.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A child process notes the packages and dies without a word, as under kill -9.
void NoteInDyingProcess(const QString& workDir, const QStringList& names)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not return from here, or a second copy of the test run would go on in it.
    if (child == 0) {
        auto* record = new PackageRecord(workDir); // never released: the process just ends
        // _exit skips destructors and exit handlers, so the note stays on disk; the result of Hold
        // reaches the parent as exit status 0 or 1.
        _exit(record->Hold(names) ? 0 : 1);
    }
    int status = 0;
    // Waiting also makes sure that the child is gone before the caller sweeps.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PackageRecord, PackagesOfAKilledUpdateGoAtTheNextStart)
{
    QTemporaryDir work;
    const QDir dir(work.path());
    Put(dir.filePath(QStringLiteral("firmware.tgz")), QByteArray(4096, 'f'));
    Put(dir.filePath(QStringLiteral("upgrader.tgz")), "u");
    Put(dir.filePath(QStringLiteral("temp.html")), "report");
    NoteInDyingProcess(work.path(), {QStringLiteral("firmware.tgz"), QStringLiteral("upgrader.tgz")});
    ASSERT_TRUE(dir.exists(PackageRecord::kListName));

    EXPECT_EQ(PackageRecord::Sweep(work.path()),
              (QStringList{QStringLiteral("firmware.tgz"), QStringLiteral("upgrader.tgz")}));
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("temp.html")})
        << "only the noted packages and the note go";
    EXPECT_TRUE(PackageRecord::Sweep(work.path()).isEmpty()) << "said once";
}

TEST(PackageRecord, LiveUpdateAndHostileNotesAreLeftAlone)
{
    QTemporaryDir work, outside;
    const QDir dir(work.path());
    Put(dir.filePath(QStringLiteral("firmware.tgz")), "f");

    // An update of a running program (here this one) keeps its packages.
    {
        // The inner scope ends the record before the check that its note has gone too.
        PackageRecord live(work.path());
        ASSERT_TRUE(live.Hold({QStringLiteral("firmware.tgz")}));
        EXPECT_TRUE(PackageRecord::Sweep(work.path()).isEmpty());
        EXPECT_TRUE(dir.exists(QStringLiteral("firmware.tgz")));
    }
    EXPECT_FALSE(dir.exists(PackageRecord::kListName)) << "released with the record";

    // A note naming files outside the folder, a link, a folder or itself deletes none of them.
    const QString secret = QDir(outside.path()).filePath(QStringLiteral("secret.txt"));
    Put(secret, "keep");
    ASSERT_TRUE(QFile::link(secret, dir.filePath(QStringLiteral("link.tgz"))));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder.tgz")));
    NoteInDyingProcess(work.path(), {});
    // The one acceptable name stands last, so the test also shows that refused lines, the empty
    // one included, are skipped and do not end the reading.
    Put(dir.filePath(PackageRecord::kListName),
        "../" + QDir(outside.path()).dirName().toUtf8() + "/secret.txt\n" + secret.toUtf8() +
            "\nlink.tgz\nfolder.tgz\nupdate-packages.lock\n\n..\nfirmware.tgz\n");
    EXPECT_EQ(PackageRecord::Sweep(work.path()), QStringList{QStringLiteral("firmware.tgz")});
    EXPECT_TRUE(QFile::exists(secret));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("link.tgz"))).isSymLink());
    EXPECT_TRUE(dir.exists(QStringLiteral("folder.tgz")));
    EXPECT_FALSE(dir.exists(PackageRecord::kListName));
}

} // namespace
