// The record file on disk: a line goes in whole or not at all, whatever the disk does, and nothing but a
// regular file on a disk takes one. The full disk is a small tmpfs mounted in a mount namespace of the
// test's own child (gone with it); the size limit is the child's RLIMIT_FSIZE.
#include "platform/RecordFile.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <vector>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray Line(char fill, int size)
{
    return "{\"Adapter\":\"" + QByteArray(size, fill) + "\",\"Outcome\":\"provisioned\"}";
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs `body` in a child process; its text (empty: all held) comes back through a pipe.
QString InChild(const std::function<QString()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray text = body().toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child ended with status %1").arg(status);
    return QString::fromUtf8(text);
}

// A file-size limit cuts the line part-way (the kernel writes up to the limit, then says EFBIG): the
// part written is taken back, the call says why, and the next line once the limit is gone is whole and
// on its own line.
TEST(RecordFile, ALineCutByASizeLimitIsTakenBackWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("record.jsonl"));
    const QByteArray old = Line('a', 300) + '\n' + Line('b', 300) + '\n';
    WriteFile(path, old);
    // Limits that cut the new line at its first byte, in its middle, and short of its line feed.
    const QByteArray line = Line('c', 4000);
    for (const qint64 room : {qint64(0), qint64(1), qint64(2000), qint64(line.size())}) {
        SCOPED_TRACE(room);
        const QString failure = InChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(old.size() + room), rlim_t(old.size() + room)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return QStringLiteral("setrlimit failed");
            QString error;
            if (RecordFile::Append(path, line, &error))
                return QStringLiteral("the append said it held");
            return error.isEmpty() ? QStringLiteral("no reason given") : QString();
        });
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(ReadAll(path), old);
    }
    QString error;
    ASSERT_TRUE(RecordFile::Append(path, line, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), old + line + '\n');
}

// A full file system: the line that does not fit leaves nothing, the lines before it stay, and after
// space is freed the next line is whole.
TEST(RecordFile, AFullDiskLeavesNoFragment)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QString failure = InChild([&]() -> QString {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("skip: no mount namespace");
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") != 0)
            return QStringLiteral("skip: no tmpfs");
        const QString path = mountPoint + QStringLiteral("/record.jsonl");
        const QString filler = mountPoint + QStringLiteral("/filler");
        QString error;
        const QByteArray first = Line('a', 500);
        if (!RecordFile::Append(path, first, &error))
            return QStringLiteral("the first line failed: ") + error;
        // Fill what is left, then free a little less than a line needs.
        {
            QFile f(filler);
            if (!f.open(QIODevice::WriteOnly))
                return QStringLiteral("no filler");
            const QByteArray block(1024, 'x');
            while (f.write(block) == block.size() && f.flush()) {
            }
        }
        if (::truncate(QFile::encodeName(filler).constData(), QFileInfo(filler).size() - 6000) != 0)
            return QStringLiteral("truncate failed");
        const QByteArray big = Line('b', 20000);
        if (RecordFile::Append(path, big, &error))
            return QStringLiteral("a line larger than the space left was said to be written");
        if (!error.contains(QStringLiteral("на диске нет места")))
            return QStringLiteral("the reason does not say the disk is full: ") + error;
        if (ReadAll(path) != first + '\n')
            return QStringLiteral("the file was left as: ") + QString::fromLatin1(ReadAll(path).right(80));
        QFile::remove(filler);
        if (!RecordFile::Append(path, big, &error))
            return QStringLiteral("the line after space was freed failed: ") + error;
        if (ReadAll(path) != first + '\n' + big + '\n')
            return QStringLiteral("the lines are not whole after space was freed");
        return QString();
    });
    if (failure.startsWith(QStringLiteral("skip: ")))
        GTEST_SKIP() << failure.toStdString();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// A line cut off by a crash before this run: the next line starts on its own line, so a reader loses
// only the fragment.
TEST(RecordFile, ALineAfterAFragmentStartsOnItsOwnLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("record.jsonl"));
    const QByteArray whole = Line('a', 100);
    WriteFile(path, whole + '\n' + whole.left(40));
    QString error;
    ASSERT_TRUE(RecordFile::Append(path, whole, &error)) << error.toStdString();
    ASSERT_TRUE(RecordFile::Append(path, whole, &error)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), whole + '\n' + whole.left(40) + '\n' + whole + '\n' + whole + '\n');
}

// Appenders at once, one of them under a size limit that cuts its lines part-way while the file is
// short of it: every line of the others is whole, on its own line, and nothing of the cut ones is left.
TEST(RecordFile, AppendersAtOnceKeepEveryLineWholeWhenOneFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("record.jsonl"));
    constexpr int kLines = 150;
    const QByteArray cut = Line('x', 6000);
    std::vector<pid_t> children;
    for (const char fill : {'a', 'b', 'c'}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (fill == 'c') {
                // Its lines run past the limit until the others have taken the file beyond it.
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{rlim_t(200000), rlim_t(200000)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            bool held = true;
            for (int i = 0; i < kLines; ++i) {
                QString error;
                const bool ok = RecordFile::Append(path, fill == 'c' ? cut : Line(fill, 3000 + i), &error);
                held = held && (fill == 'c' || ok);
            }
            ::_exit(held ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QByteArray bytes = ReadAll(path);
    ASSERT_TRUE(bytes.endsWith('\n'));
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    int a = 0, b = 0, c = 0;
    for (const QByteArray& line : lines) {
        if (line.size() > 12 && line.at(12) == 'x') {
            EXPECT_EQ(line, cut);
            ++c;
            continue;
        }
        const char fill = line.size() > 12 ? line.at(12) : '?';
        ASSERT_TRUE(fill == 'a' || fill == 'b') << "a line that is neither whole nor ours: " << line.left(40).constData();
        const int n = (fill == 'a' ? a : b);
        EXPECT_EQ(line, Line(fill, 3000 + n));
        ++(fill == 'a' ? a : b);
    }
    EXPECT_EQ(a, kLines);
    EXPECT_EQ(b, kLines);
    // Lines of the limited appender got in only where they fitted whole below the limit.
    EXPECT_LE(qint64(c) * (cut.size() + 1), 200000);
}

// Names that are no regular file on a disk take no line and are refused before a run starts. Kernel
// files pass the regular-file test: /proc/self/mem would take the write and fail it.
TEST(RecordFile, NothingButARegularFileOnADiskTakesALine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("target"));
    WriteFile(target, "keep\n");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {QStringLiteral("/proc/self/mem"), QStringLiteral("/proc/self/comm"),
                                QStringLiteral("/dev/null"), link, fifo, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(RecordFile::Writable(path, &error));
        if (!QFileInfo::exists(path))
            continue;
        error.clear();
        EXPECT_FALSE(RecordFile::Append(path, Line('a', 10), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(ReadAll(target), QByteArray("keep\n"));
}

} // namespace
