#include "core/diag/Diag.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

class DiagFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Replaces the whole state, not just the switches, so a limit such as maxLogBytes lowered
        // by one test is back at its default for the next.
        Diag() = DiagState{};
        Diag().folder = dir.path();
    }
    void TearDown() override { Diag() = DiagState{}; }
    // A missing file reads as empty, just like an empty one; where the difference matters, the
    // tests ask Exists.
    QByteArray Read(const QString& name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Exists(const QString& name) const { return QFile::exists(dir.filePath(name)); }
    QTemporaryDir dir;
};

// The text's UTF-16 units as raw bytes, two for each, in the machine's own byte order; on a
// little-endian machine that is what the log and the dumps should hold.
QByteArray Utf16(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

} // namespace

TEST(CommandLine, SwitchesExactApartFromCase)
{
    struct Row
    {
        QStringList args;
        bool log, dump;
    };
    // The whole argument is compared: a letter too many ("-logl1x") or a second dash ("--logl1")
    // switches nothing on.
    const Row rows[] = {
        {{"prog"}, false, false},
        {{"prog", "-logl1"}, true, false},
        {{"prog", "-LogL1"}, true, false},
        {{"prog", "-logl1x"}, false, false},
        {{"prog", "--logl1"}, false, false},
        {{"prog", "-LOGKMA"}, false, true},
        {{"prog", "x", "-logkma", "-logl1"}, true, true},
        {{"-logl1"}, true, false},  // the program path counts too
    };
    for (const Row& row : rows) {
        DiagState state;
        ParseCommandLine(row.args, state);
        EXPECT_EQ(state.LogEnabled, row.log) << row.args.join(' ').toStdString();
        EXPECT_EQ(state.DumpPages, row.dump) << row.args.join(' ').toStdString();
    }
}

TEST_F(DiagFolder, LogIsUtf16LeWithoutBomOneLinePerCall)
{
    WriteLog(QStringLiteral("no file while off"));
    EXPECT_FALSE(Exists("Log.txt"));
    Diag().LogEnabled = true;
    WriteLog(QStringLiteral("Сеть"));
    WriteLog(QStringLiteral("ends with newline\n"));
    const QByteArray bytes = Read("Log.txt");
    // Must stop the test on failure, since the lines below index into the bytes.
    ASSERT_GE(bytes.size(), 4);
    EXPECT_NE(bytes.left(2), QByteArray("\xff\xfe", 2)) << "no byte-order mark";
    EXPECT_EQ(bytes.size() % 2, 0);
    // The length is counted in 16-bit units, hence half the bytes.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // The second text brings its own newline and still gets the log's line end, so it closes with
    // "\n\r\n" and leaves an empty line.
    const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: Сеть\r\n\\d\\d:\\d\\d:\\d\\d: ends with newline\n\r\n$"));
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
    // Little-endian: the first character is a digit followed by a zero byte.
    EXPECT_EQ(bytes[1], '\0');
    EXPECT_TRUE(bytes.contains(Utf16(QStringLiteral("Сеть"))));
}

TEST_F(DiagFolder, DumpAppendsTextsWithNothingBetween)
{
    AppendDump({QStringLiteral("<a>"), QStringLiteral("б")}, QStringLiteral("info.html"));
    AppendDump({QStringLiteral("c")}, QStringLiteral("info.html"));
    // Three texts from two calls run together, with no byte-order mark, separator or line end.
    EXPECT_EQ(Read("info.html"), Utf16(QStringLiteral("<a>бc")));
    EXPECT_FALSE(Exists("Log.txt"));
}

TEST_F(DiagFolder, ScratchRoundTripSplitsLinesAndCleansUp)
{
    // Mixes the three kinds of line end: "\r\n" is one break, and so are a lone "\n" and a lone
    // "\r", which makes four lines.
    const QString page = QStringLiteral("one\r\ntwo\nthree\rСистема - x");
    const QStringList lines = ScratchRoundTrip(page, QStringLiteral("ConnectionToDevice.txt"));
    EXPECT_EQ(lines, QStringList({"one", "two", "three", "Система - x"}));
    EXPECT_FALSE(Exists("ConnectionToDevice.txt"));

    Diag().LogEnabled = true;
    ScratchRoundTrip(QStringLiteral("first"), QStringLiteral("ConnectionToDevice.txt"));
    ScratchRoundTrip(QStringLiteral("second"), QStringLiteral("ConnectionToDevice.txt"));
    // With logging on the file stays, but each call writes it anew, so "first" is gone. The text
    // is stored with one byte for each of these letters, unlike the log, and its line gets "\r\n".
    EXPECT_EQ(Read("ConnectionToDevice.txt"), QByteArray("second\r\n")) << "kept with the last page when logging";
}

TEST_F(DiagFolder, ScratchRoundTripKeepsEmptyLines)
{
    // Three breaks give four lines: the double one leaves an empty line in the middle, the last
    // one an empty line at the end.
    EXPECT_EQ(ScratchRoundTrip(QStringLiteral("a\n\nb\n"), QStringLiteral("s.txt")), QStringList({"a", "", "b", ""}));
}

TEST_F(DiagFolder, WorkDirIsMadeAndAFilledOneReused)
{
    const QString work = EstablishWorkDir(dir.path());
    EXPECT_EQ(work, QDir(dir.path()).filePath("AutoUpdateKmaKmb"));
    EXPECT_TRUE(QDir(work).exists());
    QFile leftover(QDir(work).filePath("upgrader.tgz"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("x");
    leftover.close();
    // A second call gives the same path and must not clear the folder: the file left there is
    // still needed below.
    EXPECT_EQ(EstablishWorkDir(dir.path()), work);
    EXPECT_TRUE(leftover.exists());
}

// A link planted under the name of the log, a dump or a scratch file must not make the program write
// where it points (it may run as root); a FIFO in the place of one must not hang it.
TEST_F(DiagFolder, PlantedLinksAndFifosAreNeverWrittenThrough)
{
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        // The inner block closes the file, so its text is written out before links to it are made
        // and used.
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    // Without this WriteLog would write nothing, and its link would go untested.
    Diag().LogEnabled = true;
    for (const QString& name : {QStringLiteral("Log.txt"), QStringLiteral("info.html"), QStringLiteral("scratch.txt")})
        ASSERT_TRUE(QFile::link(victim, dir.filePath(name)));
    WriteLog(QStringLiteral("line"));
    AppendDump({QStringLiteral("page")}, QStringLiteral("info.html"));
    // The lines come back even though the file could not be written, so the caller still gets its
    // page.
    EXPECT_EQ(ScratchRoundTrip(QStringLiteral("a\nb"), QStringLiteral("scratch.txt")), (QStringList{"a", "b"}));
    EXPECT_EQ(Read(QStringLiteral("victim.txt")), QByteArray("precious"));

    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // With no reader, an open for writing would block for ever; the call returns at once instead.
    EXPECT_EQ(ScratchRoundTrip(QStringLiteral("x"), QStringLiteral("fifo.txt")), QStringList{"x"});
    Diag().LogEnabled = false;
}

namespace {

// A flood of log text (a console that never stops, one enormous entry) neither fills the disk nor makes
// one line of the whole flood: each entry loses its middle, the file stops at its bound and says so once.
TEST_F(DiagFolder, LogFloodIsBoundedPerEntryAndInAll)
{
    Diag().LogEnabled = true;
    // A low bound lets the loop below reach it: 20000 entries of at least 31 characters, two bytes
    // each, come to over 1.2 million bytes against 262144.
    Diag().maxLogBytes = 256 * 1024;
    const QString huge = QStringLiteral("A") + QString(200000, QLatin1Char('x')) + QStringLiteral("Z");
    WriteLog(huge);
    const QByteArray first = Read("Log.txt");
    // Two bytes for each character; the 200 extra characters leave room for the time, the note on
    // what was dropped and the line end.
    EXPECT_LT(first.size(), 2 * (kMaxLogEntryChars + 200)) << "one entry is bounded";
    const QString one = QString::fromUtf16(reinterpret_cast<const char16_t*>(first.constData()), first.size() / 2);
    EXPECT_TRUE(one.contains(QStringLiteral(": Ax"))) << "the start stays";
    EXPECT_TRUE(one.endsWith(QStringLiteral("xZ\r\n"))) << "the end stays";
    // The entry has 200002 characters: A, 200000 times x, and Z. With 191810 dropped, 8192 are
    // kept, split between start and end.
    EXPECT_TRUE(one.contains(QStringLiteral("пропущено 191810 символов"))) << one.left(200).toStdString();

    for (int i = 0; i < 20000; ++i)
        WriteLog(QStringLiteral("tftp: retrying... %1").arg(i));
    const QByteArray all = Read("Log.txt");
    // The 512 bytes on top leave room for the closing note.
    EXPECT_LE(all.size(), 256 * 1024 + 512);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(all.constData()), all.size() / 2);
    // The note must come once only, although thousands of entries arrive after the bound is
    // reached.
    EXPECT_EQ(text.count(QStringLiteral("Журнал достиг предельного размера")), 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("дальнейшие записи не ведутся\r\n")));
}

} // namespace
