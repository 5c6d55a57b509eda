// kmctl tftp-serve as a user meets it: bind, retransmissions on the session clock, what it refuses.
#include "TftpServeProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// A bare UDP socket on loopback standing in for a terminal's TFTP client (or for a program that holds
// a port).
class Udp
{
public:
    explicit Udp(const char* address = "127.0.0.1", quint16 port = 0)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address, &a.sin_addr);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Udp() { close(fd_); }
    bool Bound() const { return bound_; }
    void SendTo(quint16 port, const QByteArray& bytes, const char* address = "127.0.0.1")
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address, &a.sin_addr);
        sendto(fd_, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram, or an empty array after `ms` of real time without one. The sender's port is
    // kept in `from`.
    QByteArray Receive(int ms)
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return {};
        char buffer[2048];
        sockaddr_in a{};
        socklen_t length = sizeof a;
        const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &length);
        from = ntohs(a.sin_port);
        return n < 0 ? QByteArray() : QByteArray(buffer, int(n));
    }
    quint16 from = 0;

private:
    int fd_ = -1;
    bool bound_ = false;
};

QByteArray Rrq(const QByteArray& name)
{
    return QByteArray("\x00\x01", 2) + name + QByteArray("\0octet\0", 7);
}

QByteArray Header(int opcode, int block)
{
    const char b[4] = {char(opcode >> 8), char(opcode), char(block >> 8), char(block)};
    return QByteArray(b, 4);
}

class TftpServeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath(QStringLiteral("upgrader.tgz")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'u')); // blocks 1 and 2, then the empty block 3
    }
    QTemporaryDir dir;
};

TEST_F(TftpServeTest, SilentClientGetsFourRetransmissionsThenTheServerGoesOn)
{
    // 3 s of program time are 300 ms here: short enough for the four retransmissions, long enough that a
    // client answering at once under a sanitizer never makes the server resend.
    TftpServeProcess server(dir.path(), {QStringLiteral("--time-scale"), QStringLiteral("0.1")});
    ASSERT_NE(server.port, 0) << server.err.toStdString();
    Udp client;
    client.SendTo(server.port, Rrq("upgrader.tgz"));
    const QByteArray first = client.Receive(5000);
    ASSERT_EQ(first.size(), 516);
    EXPECT_EQ(first.left(4), Header(3, 1));
    EXPECT_NE(client.from, server.port) << "a transfer has a port of its own";
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(client.Receive(5000), first) << "retransmission " << i;
    EXPECT_TRUE(client.Receive(1000).isEmpty()) << "gave up after the fourth";

    // Still serving: the next request goes through to the end.
    client.SendTo(server.port, Rrq("upgrader.tgz"));
    EXPECT_EQ(client.Receive(5000).left(4), Header(3, 1));
    const quint16 transfer = client.from;
    client.SendTo(transfer, Header(4, 1));
    const QByteArray last = client.Receive(5000);
    EXPECT_EQ(last.left(4), Header(3, 2));
    EXPECT_EQ(last.size(), 4 + 1000 - 512);
    client.SendTo(transfer, Header(4, 2));
    EXPECT_EQ(client.Receive(5000), Header(3, 3));
    client.SendTo(transfer, Header(4, 3));

    EXPECT_EQ(server.Stop(), 0);
    EXPECT_TRUE(server.err.contains(
        QStringLiteral("kmctl tftp-serve: upgrader.tgz: Ошибка загрузки по TFTP: Не удалось загрузить "
                       "файлы по TFTP Необходимо закрыть программу и попробовать снова")))
        << server.err.toStdString();
    EXPECT_TRUE(server.out.startsWith(QStringLiteral("upgrader.tgz: передано 1000 байт за ")))
        << server.out.toStdString();
    EXPECT_TRUE(server.out.endsWith(QStringLiteral(" с, повторов: 0\n"))) << server.out.toStdString();
}

TEST_F(TftpServeTest, RefusedRequestsGetNoAnswerAndNothingIsWritten)
{
    // Links out of the folder and into it: none is followed.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    ASSERT_TRUE(QFile::link(secret.fileName(), dir.filePath(QStringLiteral("absolute"))));
    ASSERT_EQ(symlink(("../" + QDir(outside.path()).dirName().toLatin1() + "/secret.txt").constData(),
                      QFile::encodeName(dir.filePath(QStringLiteral("relative"))).constData()),
              0);
    ASSERT_EQ(symlink("upgrader.tgz", QFile::encodeName(dir.filePath(QStringLiteral("inside"))).constData()), 0);
    TftpServeProcess server(dir.path());
    ASSERT_NE(server.port, 0) << server.err.toStdString();
    Udp client;
    const QList<QByteArray> refused = {
        Rrq("../" + QDir(dir.path()).dirName().toLatin1() + "/upgrader.tgz"), Rrq("missing.tgz"),
        Header(2, 0) + QByteArray("upload.bin\0octet\0", 17), // write request
        Rrq("absolute"), Rrq("relative"), Rrq("inside"),
        Rrq("x\nkmctl: forged line\x1b[31m"), // a name that would forge a line and colour the terminal
    };
    for (const QByteArray& datagram : refused) {
        client.SendTo(server.port, datagram);
        EXPECT_TRUE(client.Receive(300).isEmpty());
    }
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoSymLinks), QStringList{QStringLiteral("upgrader.tgz")});
    for (const char* name : {"missing.tgz", "absolute", "relative", "inside"})
        EXPECT_TRUE(server.err.contains(QStringLiteral("Файл обновления не найден (%1/%2)").arg(dir.path(), name)))
            << name << server.err.toStdString();
    EXPECT_TRUE(server.err.contains(QStringLiteral("kmctl tftp-serve: x\\nkmctl: forged line\\x1b[31m: ")))
        << server.err.toStdString();
    EXPECT_FALSE(server.err.contains(QLatin1Char('\x1b')));
    EXPECT_FALSE(server.err.contains(QStringLiteral("\nkmctl: forged line")));
    EXPECT_TRUE(server.out.isEmpty());
}

// Two clients at once, each with a transfer of its own, and a stranger on another loopback address that
// sends into both: it gets "Unknown transfer ID", the clients get their files.
TEST_F(TftpServeTest, TransfersArePinnedToTheirClients)
{
    TftpServeProcess server(dir.path());
    ASSERT_NE(server.port, 0) << server.err.toStdString();
    Udp a("127.0.0.1");
    Udp b("127.0.0.1");
    Udp stranger("127.0.0.2");
    ASSERT_TRUE(stranger.Bound());
    a.SendTo(server.port, Rrq("upgrader.tgz"));
    b.SendTo(server.port, Rrq("upgrader.tgz"));
    ASSERT_EQ(a.Receive(5000).left(4), Header(3, 1));
    ASSERT_EQ(b.Receive(5000).left(4), Header(3, 1));
    const quint16 ta = a.from;
    const quint16 tb = b.from;
    EXPECT_NE(ta, tb);

    const QByteArray unknownTid = Header(5, 5) + QByteArray("Unknown transfer ID\0", 20);
    // The stranger acknowledges the block in flight, asks for the file on the transfer's port, and
    // tells it to stop; a's transfer hears b too, as a stranger.
    stranger.SendTo(ta, Header(4, 1));
    EXPECT_EQ(stranger.Receive(2000), unknownTid);
    stranger.SendTo(ta, Rrq("upgrader.tgz"));
    EXPECT_EQ(stranger.Receive(2000), unknownTid);
    stranger.SendTo(tb, Header(5, 0) + QByteArray("stop\0", 5));
    b.SendTo(ta, Header(4, 1));
    EXPECT_EQ(b.Receive(2000), unknownTid);
    EXPECT_TRUE(a.Receive(300).isEmpty()) << "nothing moved for the strangers";

    for (Udp* c : {&a, &b}) {
        const quint16 t = c == &a ? ta : tb;
        c->SendTo(t, Header(4, 1));
        const QByteArray second = c->Receive(5000);
        EXPECT_EQ(second.left(4), Header(3, 2));
        EXPECT_EQ(second.size(), 4 + 1000 - 512);
        c->SendTo(t, Header(4, 2));
        EXPECT_EQ(c->Receive(5000), Header(3, 3));
    }
    EXPECT_TRUE(stranger.Receive(300).isEmpty());
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(server.out.count(QStringLiteral("upgrader.tgz: передано 1000 байт за ")), 2) << server.out.toStdString();
}

int Threads(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}

// What each of the flood's clients hears first: 1 for DATA block 1, 0 for the busy ERROR, -1 otherwise.
int Answer(Udp& c)
{
    const QByteArray d = c.Receive(3000);
    if (d.left(4) == Header(3, 1))
        return 1;
    if (d.left(4) == Header(5, 0) && d.contains("Server busy") && d.endsWith('\0'))
        return 0;
    return -1;
}

// A read-request flood from one address, then from many: the transfers are capped per client address
// and overall, every request over a cap hears a busy ERROR at once, a client at another address is
// served throughout, and the threads of the flood are gone once its transfers have given up.
TEST_F(TftpServeTest, AFloodOfReadRequestsIsCappedAndAnotherClientIsServed)
{
    // 3 s are 300 ms here: the flood's silent transfers give up within about a second and a half, long
    // after every request of a burst has been answered.
    TftpServeProcess server(dir.path(), {QStringLiteral("--time-scale"), QStringLiteral("0.1")});
    ASSERT_NE(server.port, 0) << server.err.toStdString();
    const int idle = Threads(server.process.processId());
    ASSERT_GT(idle, 0);

    // One address, many ports, all at once: four transfers, the rest refused aloud.
    std::vector<std::unique_ptr<Udp>> flood;
    for (int i = 0; i < 60; ++i) {
        flood.push_back(std::make_unique<Udp>("127.0.0.3"));
        ASSERT_TRUE(flood.back()->Bound());
        flood.back()->SendTo(server.port, Rrq("upgrader.tgz"));
    }
    Udp client("127.0.0.1");
    client.SendTo(server.port, Rrq("upgrader.tgz"));
    // The client at another address has its file meanwhile (a block resent before its ACK came is
    // skipped).
    const auto next = [&client](int block) {
        QByteArray d;
        do
            d = client.Receive(3000);
        while (!d.isEmpty() && d.left(4) == Header(3, block - 1));
        return d;
    };
    EXPECT_EQ(next(1).left(4), Header(3, 1));
    const quint16 transfer = client.from;
    client.SendTo(transfer, Header(4, 1));
    EXPECT_EQ(next(2).left(4), Header(3, 2));
    client.SendTo(transfer, Header(4, 2));
    EXPECT_EQ(next(3), Header(3, 3));
    client.SendTo(transfer, Header(4, 3));
    int served = 0, busy = 0;
    for (auto& c : flood) {
        const int a = Answer(*c);
        ASSERT_GE(a, 0) << "a flooding request got neither a block nor a busy ERROR";
        served += a;
        busy += 1 - a;
    }
    EXPECT_EQ(served, 4);
    EXPECT_EQ(busy, 56);
    EXPECT_LE(Threads(server.process.processId()), idle + 5);

    // Once the flood's transfers have given up, their threads are gone without any new request.
    QElapsedTimer waited;
    waited.start();
    while (Threads(server.process.processId()) > idle && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_LE(Threads(server.process.processId()), idle);

    // Many addresses, one request each: 32 transfers at most.
    flood.clear();
    for (int i = 0; i < 40; ++i) {
        flood.push_back(std::make_unique<Udp>(QByteArray("127.0.4." + QByteArray::number(i + 1)).constData()));
        ASSERT_TRUE(flood.back()->Bound());
        flood.back()->SendTo(server.port, Rrq("upgrader.tgz"));
    }
    served = busy = 0;
    for (auto& c : flood) {
        const int a = Answer(*c);
        ASSERT_GE(a, 0);
        served += a;
        busy += 1 - a;
    }
    EXPECT_EQ(served, 32);
    EXPECT_EQ(busy, 8);
    EXPECT_LE(Threads(server.process.processId()), idle + 33);
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_TRUE(server.out.startsWith(QStringLiteral("upgrader.tgz: передано 1000 байт за ")))
        << server.out.toStdString();
}

// A client fetches its files one after another, each from a new port, and leaves each transfer
// waiting for the ACK of its closing block (as a client whose last block was short does): more files
// than the per-address cap are all served, since a transfer that delivered its file makes room.
TEST_F(TftpServeTest, AClientFetchingFileAfterFileIsNeverRefused)
{
    TftpServeProcess server(dir.path());
    ASSERT_NE(server.port, 0) << server.err.toStdString();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        Udp client("127.0.0.5");
        client.SendTo(server.port, Rrq("upgrader.tgz"));
        ASSERT_EQ(client.Receive(3000).left(4), Header(3, 1));
        client.SendTo(client.from, Header(4, 1));
        const QByteArray last = client.Receive(3000);
        ASSERT_EQ(last.left(4), Header(3, 2));
        ASSERT_EQ(last.size(), 4 + 1000 - 512);
        client.SendTo(client.from, Header(4, 2)); // the empty block 3 that follows is never acknowledged
    }
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(server.out.count(QStringLiteral("upgrader.tgz: передано 1000 байт за ")), 10) << server.out.toStdString();
}

// The closing block of a file of whole blocks is lost: the client's repeated ACK brings it again.
TEST_F(TftpServeTest, LostClosingBlockIsRecoveredByTheRepeatedAck)
{
    QFile f(dir.filePath(QStringLiteral("whole.tgz")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1024, 'w'));
    f.close();
    TftpServeProcess server(dir.path());
    ASSERT_NE(server.port, 0) << server.err.toStdString();
    Udp client;
    client.SendTo(server.port, Rrq("whole.tgz"));
    ASSERT_EQ(client.Receive(5000).left(4), Header(3, 1));
    const quint16 transfer = client.from;
    client.SendTo(transfer, Header(4, 1));
    ASSERT_EQ(client.Receive(5000).left(4), Header(3, 2));
    client.SendTo(transfer, Header(4, 2));
    ASSERT_EQ(client.Receive(5000), Header(3, 3)); // taken as lost
    client.SendTo(transfer, Header(4, 2));
    EXPECT_EQ(client.Receive(5000), Header(3, 3));
    client.SendTo(transfer, Header(4, 3));
    EXPECT_EQ(server.Stop(), 0);
}

// Ports 50100, 50110 ... 50190 on one loopback address: each taken port is logged and skipped.
TEST_F(TftpServeTest, BindSkipsTakenPortsAndLogsEach)
{
    const char* address = "127.77.0.1";
    for (int taken : {9, 10}) {
        std::vector<std::unique_ptr<Udp>> holders;
        for (int i = 0; i < taken; ++i) {
            holders.push_back(std::make_unique<Udp>(address, quint16(50100 + 10 * i)));
            ASSERT_TRUE(holders.back()->Bound()) << "port " << 50100 + 10 * i << " is in use on " << address;
        }
        QTemporaryDir cwd;
        QProcess p;
        p.setWorkingDirectory(cwd.path());
        p.setReadChannel(QProcess::StandardError);
        p.start(QStringLiteral(KM_BIN_DIR "/kmctl"),
                {QStringLiteral("tftp-serve"), QStringLiteral("--address"), QString::fromLatin1(address),
                 QStringLiteral("--dir"), dir.path(), QStringLiteral("--log")});
        QString err;
        if (taken == 10) {
            ASSERT_TRUE(p.waitForFinished(10000));
            EXPECT_EQ(p.exitCode(), 1);
        } else {
            while (!err.contains(QLatin1Char('\n')) && p.waitForReadyRead(10000))
                err += QString::fromUtf8(p.readAllStandardError());
            EXPECT_TRUE(err.contains(QStringLiteral(" раздаётся на 127.77.0.1:50190\n"))) << err.toStdString();
            p.kill();
            p.waitForFinished(5000);
        }
        QFile log(cwd.filePath(QStringLiteral("Log.txt")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray raw = log.readAll();
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        for (int i = 0; i < 10; ++i) {
            const QString line = QStringLiteral("Не удалось запустить tftp-сервер (127.77.0.1:%1).\nНеобходимо закрыть "
                                                "аналогичные программы.\nОшибка: ")
                                     .arg(50100 + 10 * i);
            EXPECT_EQ(text.contains(line), i < taken) << taken << " taken, port " << 50100 + 10 * i;
        }
    }
}

} // namespace
