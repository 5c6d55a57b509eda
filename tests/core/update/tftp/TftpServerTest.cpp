#include "core/update/tftp/TftpServer.h"
#include "MemoryFileSource.h"
#include "core/diag/PrintableText.h"

#include <gtest/gtest.h>

namespace {

const TftpPeer kClient{QStringLiteral("192.168.1.1"), 2048};

quint16 Opcode(const QByteArray& b)
{
    return quint16((uchar(b[0]) << 8) | uchar(b[1]));
}

quint16 BlockOf(const QByteArray& b)
{
    return quint16((uchar(b[2]) << 8) | uchar(b[3]));
}

// Checks that `out` carries exactly one DATA packet of `block` with the file's bytes for that block.
void ExpectData(const TftpOutput& out, const QByteArray& file, quint16 block, const TftpPeer& to = kClient)
{
    ASSERT_EQ(out.datagrams.size(), 1u);
    const QByteArray& b = out.datagrams[0].bytes;
    ASSERT_GE(b.size(), 4);
    EXPECT_EQ(Opcode(b), 3);
    EXPECT_EQ(BlockOf(b), block);
    const qint64 from = qint64(block - 1) * 512;
    const QByteArray expected = from < file.size() ? file.mid(int(from), 512) : QByteArray();
    EXPECT_EQ(b.mid(4), expected) << "block " << block;
    EXPECT_EQ(out.datagrams[0].to, to);
}

struct TransferCase
{
    const char* label;
    qint64 size;
    quint16 dataBlocks; // DATA blocks before the empty closing block
};

class TftpTransferTest : public ::testing::TestWithParam<TransferCase>
{
};

TEST_P(TftpTransferTest, SendsEveryBlockThenAnEmptyOne)
{
    const TransferCase c = GetParam();
    MemoryFileSource files;
    const QByteArray file = Patterned(c.size);
    files.files[QStringLiteral("upgrader.tgz")] = file;
    TftpServer server(files);

    qint64 now = 1000;
    TftpOutput out = server.HandleDatagram(Rrq("upgrader.tgz"), kClient, now);
    ExpectData(out, file, 1);
    ASSERT_TRUE(out.progress);
    EXPECT_EQ(out.progress->maximum, c.size);
    EXPECT_EQ(out.progress->position, qMin<qint64>(512, c.size));
    EXPECT_EQ(out.timer, TftpOutput::Timer::Start);
    EXPECT_EQ(out.deadlineMs, now + 3000);
    EXPECT_TRUE(server.TransferActive());

    for (quint16 n = 1; n < c.dataBlocks; ++n) {
        now += 5;
        out = server.HandleDatagram(Ack(n), kClient, now);
        ExpectData(out, file, quint16(n + 1));
        EXPECT_EQ(server.FileOffset(), qint64(n) * 512);
        EXPECT_EQ(out.timer, TftpOutput::Timer::Start);
        EXPECT_EQ(out.deadlineMs, now + 3000);
        ASSERT_TRUE(out.progress);
        EXPECT_EQ(out.progress->position, qMin<qint64>(qint64(n + 1) * 512, c.size));
        EXPECT_TRUE(out.status.isEmpty());
        EXPECT_FALSE(out.finished);
    }

    now += 5;
    out = server.HandleDatagram(Ack(c.dataBlocks), kClient, now);
    ExpectData(out, file, quint16(c.dataBlocks + 1));
    EXPECT_EQ(out.datagrams[0].bytes.size(), 4);
    EXPECT_EQ(out.timer, TftpOutput::Timer::Stop);
    EXPECT_EQ(out.status, QStringLiteral("Загружен файл upgrader.tgz"));
    ASSERT_TRUE(out.finished);
    EXPECT_EQ(out.finished->name, QStringLiteral("upgrader.tgz"));
    EXPECT_EQ(out.finished->bytes, c.size);
    EXPECT_EQ(out.finished->durationMs, now - 1000);
    EXPECT_EQ(out.finished->retransmissions, 0);
    EXPECT_EQ(server.Progress().position, c.size);
    EXPECT_FALSE(server.TransferActive());
    EXPECT_EQ(server.BlockNumber(), 0);
    EXPECT_EQ(server.FileOffset(), 0);
    EXPECT_FALSE(server.Deadline());

    // The closing block got lost: the client's repeated ACK of the last block brings it again, without
    // another "finished" or status line.
    const TftpOutput again = server.HandleDatagram(Ack(c.dataBlocks), kClient, now + 500);
    ExpectData(again, file, quint16(c.dataBlocks + 1));
    EXPECT_FALSE(again.finished);
    EXPECT_TRUE(again.status.isEmpty());
    EXPECT_EQ(again.timer, TftpOutput::Timer::Unchanged);
    EXPECT_FALSE(server.TransferActive());

    // The closing ACK ends the wait: a late duplicate then finds the server idle.
    EXPECT_TRUE(server.HandleDatagram(Ack(quint16(c.dataBlocks + 1)), kClient, now + 600).datagrams.empty());
    EXPECT_TRUE(server.HandleDatagram(Ack(c.dataBlocks), kClient, now + 700).datagrams.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, TftpTransferTest,
                         ::testing::Values(TransferCase{"upgrader_60_blocks", 30720, 60},
                                           TransferCase{"bytes_1000", 1000, 2}, TransferCase{"empty", 0, 1},
                                           TransferCase{"one_full_block", 512, 1},
                                           TransferCase{"one_byte_over", 513, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

// Block 6 in flight: everything in this table is dropped without an answer and changes nothing.
struct IgnoredCase
{
    const char* label;
    QByteArray datagram;
};

class TftpIgnoredTest : public ::testing::TestWithParam<IgnoredCase>
{
};

TEST_P(TftpIgnoredTest, NoAnswerNoChange)
{
    MemoryFileSource files;
    const QByteArray file = Patterned(10000);
    files.files[QStringLiteral("firmware.tgz")] = file;
    TftpServer server(files);
    server.HandleDatagram(Rrq("firmware.tgz"), kClient, 0);
    for (quint16 n = 1; n <= 5; ++n)
        server.HandleDatagram(Ack(n), kClient, 0);
    ASSERT_EQ(server.BlockNumber(), 6);

    const TftpOutput out = server.HandleDatagram(GetParam().datagram, kClient, 100);
    EXPECT_TRUE(out.datagrams.empty());
    EXPECT_EQ(out.timer, TftpOutput::Timer::Unchanged);
    EXPECT_FALSE(out.failure);
    EXPECT_FALSE(out.progress);
    EXPECT_EQ(server.BlockNumber(), 6);
    EXPECT_EQ(server.FileOffset(), 5 * 512);
    EXPECT_EQ(server.Deadline(), 3000);
    EXPECT_TRUE(files.reads == QStringList{QStringLiteral("firmware.tgz")});

    // The transfer goes on as before.
    ExpectData(server.HandleDatagram(Ack(6), kClient, 200), file, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, TftpIgnoredTest,
    ::testing::Values(IgnoredCase{"earlier_ack", Ack(5)}, IgnoredCase{"later_ack", Ack(7)},
                      IgnoredCase{"short_ack", Ack(6).left(3)},
                      IgnoredCase{"write_request", Packet(2, 0) + QByteArray("x\0octet\0", 8)},
                      IgnoredCase{"data", Packet(3, 6) + "abc"}, IgnoredCase{"error", Packet(5, 1) + "oops"},
                      IgnoredCase{"unknown_opcode", Packet(9, 6)}, IgnoredCase{"oack", Packet(6, 0)},
                      IgnoredCase{"one_byte", QByteArray(1, '\x04')}, IgnoredCase{"empty", QByteArray()}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TftpServer, AckOrWriteRequestWhileIdleGetsNoAnswer)
{
    MemoryFileSource files;
    files.files[QStringLiteral("a")] = Patterned(100);
    TftpServer server(files);
    EXPECT_TRUE(server.HandleDatagram(Ack(0), kClient, 0).datagrams.empty());
    EXPECT_TRUE(server.HandleDatagram(Ack(1), kClient, 0).datagrams.empty());
    EXPECT_TRUE(server.HandleDatagram(Packet(2, 0) + QByteArray("a\0octet\0", 8), kClient, 0).datagrams.empty());
    EXPECT_TRUE(files.reads.isEmpty());
    EXPECT_FALSE(server.TransferActive());
}

// Names that would leave the working folder are treated as missing files: the source is never asked.
struct NameCase
{
    const char* label;
    QByteArray name;
    bool reachesSource;
};

class TftpNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(TftpNameTest, MissingFileStopsTheServer)
{
    const NameCase c = GetParam();
    MemoryFileSource files;
    files.files[QStringLiteral("firmware.tgz")] = Patterned(2000);
    TftpServer server(files);
    const TftpOutput out = server.HandleDatagram(Rrq(c.name), kClient, 0);
    EXPECT_TRUE(out.datagrams.empty());
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind, TftpFailure::Kind::FileNotFound);
    EXPECT_EQ(out.failure->caption, QStringLiteral("Ошибка обновления"));
    EXPECT_EQ(out.failure->text, QStringLiteral("Файл обновления не найден"));
    // The peer's name reaches the box and the log escaped.
    EXPECT_EQ(out.failure->name, PrintableText::Escape(QString::fromLatin1(c.name)));
    EXPECT_EQ(out.failure->path, QStringLiteral("/work/") + out.failure->name);
    for (const QChar ch : out.failure->path)
        EXPECT_TRUE(ch.unicode() >= 0x20 && (ch.unicode() < 0x7f || ch.unicode() >= 0xa0)) << c.label;
    EXPECT_FALSE(out.failure->deletePackages);
    EXPECT_EQ(out.timer, TftpOutput::Timer::Stop);
    EXPECT_EQ(files.reads.size(), c.reachesSource ? 1 : 0);
    EXPECT_TRUE(server.Stopped());
    // A deactivated server answers nothing, not even a good request, until the next attempt.
    EXPECT_TRUE(server.HandleDatagram(Rrq("firmware.tgz"), kClient, 0).datagrams.empty());
    server.Reset();
    EXPECT_EQ(server.HandleDatagram(Rrq("firmware.tgz"), kClient, 0).datagrams.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TftpNameTest,
    ::testing::Values(NameCase{"backslash", "..\\firmware.tgz", false}, NameCase{"slash", "fw/firmware.tgz", false},
                      NameCase{"absolute", "/etc/passwd", false}, NameCase{"drive_letter", "C:firmware.tgz", false},
                      NameCase{"parent", "..", false}, NameCase{"parent_path", "../firmware.tgz", false},
                      NameCase{"empty", "", false}, NameCase{"dot", ".", false},
                      NameCase{"newline", "firmware.tgz\nkmctl: forged line", false},
                      NameCase{"escape_sequence", "\x1b[2Jfirmware.tgz", false},
                      NameCase{"c1_control", "firmware\x9b.tgz", false},
                      NameCase{"not_there", "upgrader.tgz", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TftpServer, ReadRequestWithOptionsIsServedPlain)
{
    MemoryFileSource files;
    const QByteArray file = Patterned(3000);
    files.files[QStringLiteral("firmware.tgz")] = file;
    TftpServer server(files);
    const QByteArray options("octet\0tsize\0"
                             "0\0blksize\0"
                             "1468\0timeout\0"
                             "5",
                             36);
    const TftpOutput out = server.HandleDatagram(Rrq("firmware.tgz", options), kClient, 0);
    // DATA block 1 of 512 bytes, no option acknowledgement: the client falls back to plain TFTP.
    ExpectData(out, file, 1);
    EXPECT_EQ(out.datagrams[0].bytes.size(), 516);
    EXPECT_TRUE(files.reads == QStringList{QStringLiteral("firmware.tgz")});
}

TEST(TftpServer, ReadRequestDuringATransferRestartsAtBlockOne)
{
    MemoryFileSource files;
    const QByteArray first = Patterned(5000);
    const QByteArray second = Patterned(1500).toUpper() + "x";
    files.files[QStringLiteral("upgrader.tgz")] = first;
    files.files[QStringLiteral("firmware.tgz")] = second;
    TftpServer server(files);
    server.HandleDatagram(Rrq("upgrader.tgz"), kClient, 0);
    server.HandleDatagram(Ack(1), kClient, 10);
    server.HandleDatagram(Ack(2), kClient, 20);
    ASSERT_EQ(server.BlockNumber(), 3);

    const TftpPeer other{QStringLiteral("192.168.1.1"), 4000};
    TftpOutput out = server.HandleDatagram(Rrq("firmware.tgz"), other, 30);
    ExpectData(out, second, 1, other);
    EXPECT_EQ(server.FileOffset(), 0);
    EXPECT_EQ(server.ServedFileName(), QStringLiteral("firmware.tgz"));
    EXPECT_EQ(out.progress->maximum, second.size());
    // The old port is no longer the transfer's: refused, nothing moves.
    const TftpOutput stale = server.HandleDatagram(Ack(3), kClient, 40);
    ASSERT_EQ(stale.datagrams.size(), 1u);
    EXPECT_EQ(Opcode(stale.datagrams[0].bytes), 5);
    ExpectData(server.HandleDatagram(Ack(1), other, 50), second, 2, other);

    // The client repeating its own request (its first DATA got lost) is answered with block 1 again.
    ExpectData(server.HandleDatagram(Rrq("firmware.tgz"), other, 60), second, 1, other);
}

// Block 3 in flight to kClient. A stranger, another port of the client's address or another address,
// gets "Unknown transfer ID" (an ERROR gets nothing) and the transfer goes on as if nothing came.
struct StrangerCase
{
    const char* label;
    QByteArray datagram;
    TftpPeer from;
    bool update; // the update's server, which takes read requests from the terminal only
    bool refused;
};

class TftpStrangerTest : public ::testing::TestWithParam<StrangerCase>
{
};

const TftpPeer kOtherPort{QStringLiteral("192.168.1.1"), 2049};
const TftpPeer kOtherHost{QStringLiteral("192.168.1.77"), 2048};

TEST_P(TftpStrangerTest, RefusedAndNothingChanges)
{
    const StrangerCase c = GetParam();
    MemoryFileSource files;
    const QByteArray file = Patterned(5000);
    files.files[QStringLiteral("firmware.tgz")] = file;
    TftpServer server(files);
    if (c.update)
        server.SetClient(QStringLiteral("192.168.001.1"));
    server.HandleDatagram(Rrq("firmware.tgz"), kClient, 0);
    server.HandleDatagram(Ack(1), kClient, 10);
    server.HandleDatagram(Ack(2), kClient, 20);
    ASSERT_EQ(server.BlockNumber(), 3);

    const TftpOutput out = server.HandleDatagram(c.datagram, c.from, 30);
    if (c.refused) {
        ASSERT_EQ(out.datagrams.size(), 1u);
        EXPECT_EQ(out.datagrams[0].bytes, Packet(5, 5) + QByteArray("Unknown transfer ID\0", 20));
        EXPECT_EQ(out.datagrams[0].to, c.from);
    } else {
        EXPECT_TRUE(out.datagrams.empty());
    }
    EXPECT_FALSE(out.failure);
    EXPECT_FALSE(out.finished);
    EXPECT_FALSE(out.progress);
    EXPECT_EQ(out.timer, TftpOutput::Timer::Unchanged);
    EXPECT_FALSE(server.Stopped());
    EXPECT_EQ(server.BlockNumber(), 3);
    EXPECT_EQ(server.ServedFileName(), QStringLiteral("firmware.tgz"));
    EXPECT_EQ(server.Deadline(), 3020);
    EXPECT_EQ(files.reads.size(), 1u) << "no file opened for the stranger";

    // The client's next ACK and the retransmission still go to the client.
    ExpectData(server.HandleDatagram(Ack(3), kClient, 40), file, 4);
    ExpectData(server.OnTimer(3040), file, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, TftpStrangerTest,
    ::testing::Values(StrangerCase{"ack_in_flight_other_port", Ack(3), kOtherPort, false, true},
                      StrangerCase{"ack_in_flight_other_host", Ack(3), kOtherHost, false, true},
                      StrangerCase{"ack_in_flight_other_host_update", Ack(3), kOtherHost, true, true},
                      StrangerCase{"rrq_other_host", Rrq("firmware.tgz"), kOtherHost, false, true},
                      StrangerCase{"rrq_missing_other_host_update", Rrq("nothing.bin"), kOtherHost, true, true},
                      StrangerCase{"rrq_other_host_update", Rrq("firmware.tgz"), kOtherHost, true, true},
                      StrangerCase{"error_other_port", Packet(5, 0) + "stop", kOtherPort, false, false},
                      StrangerCase{"error_other_host", Packet(5, 0) + "stop", kOtherHost, true, false},
                      StrangerCase{"data_other_host", Packet(3, 3) + "x", kOtherHost, false, true},
                      StrangerCase{"write_request_other_port", Packet(2, 0) + QByteArray("a\0octet\0", 8),
                                   kOtherPort, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TftpServer, UpdateTakesReadRequestsFromTheTerminalOnly)
{
    MemoryFileSource files;
    const QByteArray file = Patterned(600);
    files.files[QStringLiteral("upgrader.tgz")] = file;
    TftpServer server(files);
    server.SetClient(QStringLiteral("192.168.1.1"));
    // Idle: a stranger's request, even for a missing file, is refused and ends nothing.
    for (const char* name : {"upgrader.tgz", "missing.tgz"}) {
        const TftpOutput out = server.HandleDatagram(Rrq(name), kOtherHost, 0);
        ASSERT_EQ(out.datagrams.size(), 1u) << name;
        EXPECT_EQ(Opcode(out.datagrams[0].bytes), 5);
        EXPECT_FALSE(out.failure) << name;
    }
    EXPECT_FALSE(server.Stopped());
    EXPECT_TRUE(files.reads.isEmpty());
    ExpectData(server.HandleDatagram(Rrq("upgrader.tgz"), kClient, 0), file, 1);
    // Finished and lingering: the terminal's next request, from a new port, is served at once.
    ExpectData(server.HandleDatagram(Ack(1), kClient, 10), file, 2);
    ExpectData(server.HandleDatagram(Ack(2), kClient, 20), file, 3);
    ExpectData(server.HandleDatagram(Rrq("upgrader.tgz"), kOtherPort, 30), file, 1, kOtherPort);
}

TEST(TftpServer, LostClosingBlockIsAnsweredOnlyWhileTheTransferLingers)
{
    MemoryFileSource files;
    const QByteArray file = Patterned(1024); // two full blocks: the empty block 3 closes the transfer
    files.files[QStringLiteral("upgrader.tgz")] = file;
    TftpServer server(files);
    server.HandleDatagram(Rrq("upgrader.tgz"), kClient, 0);
    server.HandleDatagram(Ack(1), kClient, 10);
    ASSERT_TRUE(server.HandleDatagram(Ack(2), kClient, 20).finished);
    ASSERT_EQ(server.LingerUntil(), 20 + TftpServer::kLingerMs);
    EXPECT_TRUE(server.Busy(20));
    // Twice lost, twice answered; a stranger meanwhile is refused.
    ExpectData(server.HandleDatagram(Ack(2), kClient, 3000), file, 3);
    ExpectData(server.HandleDatagram(Ack(2), kClient, 6000), file, 3);
    EXPECT_EQ(Opcode(server.HandleDatagram(Ack(2), kOtherHost, 6100).datagrams[0].bytes), 5);
    EXPECT_TRUE(server.HandleDatagram(Ack(1), kClient, 6200).datagrams.empty());
    // After a few retransmission intervals the transfer is over for good.
    EXPECT_FALSE(server.Busy(20 + TftpServer::kLingerMs));
    EXPECT_TRUE(server.HandleDatagram(Ack(2), kClient, 20 + TftpServer::kLingerMs).datagrams.empty());
    EXPECT_TRUE(server.HandleDatagram(Ack(2), kOtherHost, 20 + TftpServer::kLingerMs).datagrams.empty());
}

TEST(TftpServer, LargeFileIsReadInStretchesAndProgressFollowsThePercentage)
{
    MemoryFileSource files;
    const QByteArray file = Patterned(5 * 1024 * 1024 + 100);
    files.files[QStringLiteral("f")] = file;
    TftpServer server(files);
    TftpOutput out = server.HandleDatagram(Rrq("f"), kClient, 0);
    int reports = out.progress ? 1 : 0;
    int lastPercent = 0;
    for (quint16 n = 1; !out.finished; ++n) {
        out = server.HandleDatagram(Ack(n), kClient, 0);
        ASSERT_EQ(out.datagrams.size(), 1u);
        if (n % 1000 == 0 || out.datagrams[0].bytes.size() < 516)
            ExpectData(out, file, quint16(n + 1));
        if (out.progress) {
            ++reports;
            const int percent = int(qint64(out.progress->position) * 100 / file.size());
            EXPECT_GT(percent, lastPercent);
            lastPercent = percent;
        }
    }
    EXPECT_EQ(lastPercent, 100);
    EXPECT_LE(reports, 101);
    EXPECT_LE(files.blockReads, file.size() / (64 * 1024) + 1) << "the file is read a stretch at a time";
}

TEST(TftpServer, TimerBeforeItsDeadlineDoesNothing)
{
    MemoryFileSource files;
    files.files[QStringLiteral("f")] = Patterned(2000);
    TftpServer server(files);
    EXPECT_TRUE(server.OnTimer(100000).datagrams.empty()); // nothing in flight
    server.HandleDatagram(Rrq("f"), kClient, 1000);
    server.HandleDatagram(Ack(1), kClient, 2500); // block 2 due at 5500
    const TftpOutput early = server.OnTimer(4000);
    EXPECT_TRUE(early.datagrams.empty());
    EXPECT_EQ(early.timer, TftpOutput::Timer::Unchanged);
    EXPECT_EQ(server.Timeouts(), 0);
    EXPECT_EQ(server.Deadline(), 5500);
    EXPECT_EQ(server.OnTimer(5500).datagrams.size(), 1u);
}

TEST(TftpServer, ThreeTimeoutsResendTheFourthGivesUp)
{
    MemoryFileSource files;
    const QByteArray file = Patterned(2000);
    files.files[QStringLiteral("firmware.tgz")] = file;
    TftpServer server(files);
    server.HandleDatagram(Rrq("firmware.tgz"), kClient, 0);
    server.HandleDatagram(Ack(1), kClient, 0);

    qint64 now = 0;
    for (int i = 1; i <= 3; ++i) {
        now += 3000;
        const TftpOutput out = server.OnTimer(now);
        ExpectData(out, file, 2);
        EXPECT_FALSE(out.failure);
        EXPECT_EQ(out.timer, TftpOutput::Timer::Start);
        EXPECT_EQ(out.deadlineMs, now + 3000);
        EXPECT_FALSE(out.progress) << "retransmissions do not move the bar";
        EXPECT_EQ(server.Timeouts(), i);
    }
    now += 3000;
    const TftpOutput out = server.OnTimer(now);
    ExpectData(out, file, 2); // sent once more, then the server gives up
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->kind, TftpFailure::Kind::RetransmissionLimit);
    EXPECT_EQ(out.failure->caption, QStringLiteral("Ошибка загрузки по TFTP"));
    EXPECT_EQ(out.failure->text,
              QStringLiteral("Не удалось загрузить файлы по TFTP\nНеобходимо закрыть программу и попробовать снова"));
    EXPECT_TRUE(out.failure->deletePackages);
    EXPECT_EQ(out.timer, TftpOutput::Timer::Stop);
    EXPECT_TRUE(server.Stopped());
    EXPECT_EQ(server.Timeouts(), 0);
    EXPECT_TRUE(server.OnTimer(now + 3000).datagrams.empty());
    EXPECT_TRUE(server.HandleDatagram(Ack(2), kClient, now).datagrams.empty());
}

TEST(TftpServer, TimeoutsCountOverTheWholeAttempt)
{
    MemoryFileSource files;
    files.files[QStringLiteral("upgrader.tgz")] = Patterned(1000);
    files.files[QStringLiteral("firmware.tgz")] = Patterned(1000);
    TftpServer server(files);
    server.HandleDatagram(Rrq("upgrader.tgz"), kClient, 0);
    EXPECT_FALSE(server.OnTimer(3000).failure);
    EXPECT_FALSE(server.OnTimer(6000).failure);
    server.HandleDatagram(Ack(1), kClient, 6100); // an ACK does not clear the count
    server.HandleDatagram(Ack(2), kClient, 6200); // upgrader done
    server.HandleDatagram(Rrq("firmware.tgz"), kClient, 7000);
    EXPECT_FALSE(server.OnTimer(10000).failure);
    EXPECT_TRUE(server.OnTimer(13000).failure) << "the fourth timeout of the attempt";

    // The next attempt starts counting from zero.
    server.Reset();
    server.HandleDatagram(Rrq("firmware.tgz"), kClient, 20000);
    for (qint64 t = 23000; t <= 29000; t += 3000)
        EXPECT_FALSE(server.OnTimer(t).failure);
}

TEST(TftpServer, StandaloneCountsOnlyTimeoutsInARowAndKeepsServing)
{
    MemoryFileSource files;
    const QByteArray file = Patterned(1000); // blocks 1 and 2, then the empty block 3
    files.files[QStringLiteral("f")] = file;
    TftpServer server(files, TftpServer::Options{true, false});
    server.HandleDatagram(Rrq("f"), kClient, 0);
    for (qint64 t = 3000; t <= 9000; t += 3000)
        EXPECT_FALSE(server.OnTimer(t).failure);
    server.HandleDatagram(Ack(1), kClient, 9100);
    qint64 t = 9100;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(server.OnTimer(t += 3000).failure);
    const TftpOutput done = server.HandleDatagram(Ack(2), kClient, t + 1);
    ASSERT_TRUE(done.finished);
    EXPECT_EQ(done.finished->retransmissions, 6);

    server.HandleDatagram(Rrq("f"), kClient, t);
    TftpOutput out;
    for (int i = 0; i < 4; ++i)
        out = server.OnTimer(t += 3000);
    ASSERT_TRUE(out.failure);
    EXPECT_FALSE(server.Stopped());
    EXPECT_FALSE(server.TransferActive());
    ExpectData(server.HandleDatagram(Rrq("f"), kClient, t), file, 1);
    // A missing file is reported without stopping either.
    EXPECT_TRUE(server.HandleDatagram(Rrq("g"), kClient, t).failure);
    EXPECT_FALSE(server.Stopped());
}

TEST(TftpServer, LargestFileEndsWithBlock65535AndOneByteMoreIsRefused)
{
    MemoryFileSource files;
    files.files[QStringLiteral("big")] = QByteArray(int(TftpServer::kMaxFileBytes), 'z');
    files.files[QStringLiteral("bigger")] = QByteArray(int(TftpServer::kMaxFileBytes) + 1, 'z');
    TftpServer server(files);

    const TftpOutput refused = server.HandleDatagram(Rrq("bigger"), kClient, 0);
    // The client hears it at once: ERROR 3 with a text that says why.
    ASSERT_EQ(refused.datagrams.size(), 1u);
    EXPECT_EQ(refused.datagrams[0].to, kClient);
    EXPECT_EQ(refused.datagrams[0].bytes.left(4), QByteArray("\0\5\0\3", 4));
    EXPECT_TRUE(refused.datagrams[0].bytes.contains("File too large"));
    EXPECT_TRUE(refused.datagrams[0].bytes.endsWith('\0'));
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->kind, TftpFailure::Kind::FileTooLarge);
    EXPECT_EQ(refused.failure->path, QStringLiteral("/work/bigger"));
    EXPECT_NE(refused.failure->text, QStringLiteral("Файл обновления не найден"));
    EXPECT_TRUE(refused.failure->text.contains(QStringLiteral("33553408")));

    server.Reset();
    TftpOutput out = server.HandleDatagram(Rrq("big"), kClient, 0);
    for (quint16 n = 1; n <= 65534; ++n) {
        out = server.HandleDatagram(Ack(n), kClient, 0);
        ASSERT_EQ(out.datagrams.size(), 1u) << n;
        ASSERT_EQ(BlockOf(out.datagrams[0].bytes), n + 1);
    }
    EXPECT_EQ(out.datagrams[0].bytes.size(), 4);
    EXPECT_TRUE(out.finished);
}

TEST(TftpServer, LogLinesOfATransfer)
{
    MemoryFileSource files;
    files.files[QStringLiteral("f")] = Patterned(1000);
    TftpServer quiet(files);
    EXPECT_TRUE(quiet.HandleDatagram(Rrq("f"), kClient, 0).log.isEmpty());

    TftpServer server(files, TftpServer::Options{false, true});
    QStringList log;
    log << server.HandleDatagram(Rrq("f"), kClient, 0).log;
    log << server.OnTimer(3000).log;
    log << server.HandleDatagram(Ack(7), kClient, 3100).log;
    log << server.HandleDatagram(Ack(1), kClient, 3200).log;
    log << server.HandleDatagram(Ack(2), kClient, 3300).log;
    const QStringList expected{
        QStringLiteral("TrivialFTPUDPRead: start\n"),
        QStringLiteral("TrivialFTPUDPRead: TFTP_RRQ\n"),
        QStringLiteral("TrivialFTPUDPRead: send RRQ 192.168.1.1:2048 (send 512)\n"),
        QStringLiteral("SendBlockTimer: start\n"),
        QStringLiteral("TrivialFTPUDPRead: send block 192.168.1.1:2048 (send 512)\n"),
        QStringLiteral("TrivialFTPUDPRead: start\n"),
        QStringLiteral("TrivialFTPUDPRead: start\n"),
        QStringLiteral("TrivialFTPUDPRead: TFTP_ACK\n"),
        QStringLiteral("TrivialFTPUDPRead: send ACK 192.168.1.1:2048 (send 1000)\n"),
        QStringLiteral("TrivialFTPUDPRead: start\n"),
        QStringLiteral("TrivialFTPUDPRead: TFTP_ACK\n"),
        QStringLiteral("TrivialFTPUDPRead: send ACK 192.168.1.1:2048 (send 1000)\n"),
    };
    EXPECT_EQ(log, expected);
}

} // namespace
