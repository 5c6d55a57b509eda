// Our TFTP server against the TFTP clients of the distribution, on loopback.
#include "TftpServeProcess.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One row of the table at the end of the file. The label becomes part of the test's name, so it
// must be unique and hold letters, digits and underscores only.
struct ClientCase
{
    const char* label;
    const char* program;
    const char* file; // package in the build's firmware folder
};

// Builds the command line that fetches `remote` into `local`. A program that is neither busybox
// nor atftp gets the tftp-hpa form, so a new client with other options needs a branch of its own.
QStringList ClientArgs(const QString& program, const QString& remote, const QString& local, quint16 port)
{
    const QString p = QString::number(port);
    // busybox is one binary with many applets, so the applet's name comes first.
    if (program == QLatin1String("busybox"))
        return {QStringLiteral("tftp"),      QStringLiteral("-g"),
                QStringLiteral("-r"),        remote,
                QStringLiteral("-l"),        local,
                QStringLiteral("127.0.0.1"), p};
    if (program == QLatin1String("atftp"))
        return {QStringLiteral("-g"),
                QStringLiteral("-r"),
                remote,
                QStringLiteral("-l"),
                local,
                QStringLiteral("127.0.0.1"),
                p};
    // tftp-hpa
    return {QStringLiteral("-m"),
            QStringLiteral("binary"),
            QStringLiteral("127.0.0.1"),
            p,
            QStringLiteral("-c"),
            QStringLiteral("get"),
            remote,
            local};
}

// Hex digest of a file, or an empty array when it cannot be opened, which differs from the 64
// digits of a real digest. The file is hashed as it is read, not loaded whole.
QByteArray Sha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

class TftpInteropTest : public ::testing::TestWithParam<ClientCase>
{
};

TEST_P(TftpInteropTest, ClientReceivesTheFileByteForByte)
{
    const ClientCase c = GetParam();
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(c.program));
    if (program.isEmpty())
        GTEST_SKIP() << c.program << " is not installed (scripts/deps.sh installs it)";
    const QString firmwareDir = QStringLiteral(KM_BIN_DIR "/firmware");
    const QString source = firmwareDir + u'/' + QString::fromLatin1(c.file);
    ASSERT_TRUE(QFileInfo(source).isFile()) << "the build writes the substitute packages";

    TftpServeProcess server(firmwareDir);
    ASSERT_NE(server.port, 0) << server.err.toStdString();
    QTemporaryDir out;
    const QString local = out.filePath(QStringLiteral("received"));
    QProcess client;
    client.start(program, ClientArgs(QString::fromLatin1(c.program), QString::fromLatin1(c.file), local, server.port));
    ASSERT_TRUE(client.waitForFinished(120000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();

    EXPECT_EQ(QFileInfo(local).size(), QFileInfo(source).size());
    EXPECT_EQ(Sha256(local), Sha256(source));
    EXPECT_EQ(server.Stop(), 0) << server.err.toStdString();
    // One line per finished transfer: name, bytes, seconds, retransmissions.
    const QRegularExpression line(QStringLiteral("^%1: передано %2 байт за [0-9]+\\.[0-9]{3} с, повторов: [0-9]+\\n$")
                                      .arg(QString::fromLatin1(c.file))
                                      .arg(QFileInfo(source).size()));
    EXPECT_TRUE(line.match(server.out).hasMatch()) << server.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Clients, TftpInteropTest,
                         ::testing::Values(ClientCase{"busybox_revb_image", "busybox", "firmwarekmarevb"},
                                           ClientCase{"busybox_upgrader", "busybox", "upgrader"},
                                           ClientCase{"tftp_hpa_revb_image", "tftp", "firmwarekmarevb"},
                                           ClientCase{"atftp_revb_image", "atftp", "firmwarekmarevb"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A file over 65,534 blocks is refused with an ERROR the client hears: each client stops within a
// second instead of waiting out its own time-out, with nothing of the file.
class TftpTooLargeTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(TftpTooLargeTest, ClientStopsAtOnceOnAFileTooLarge)
{
    const QString name = QString::fromLatin1(GetParam());
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        GTEST_SKIP() << GetParam() << " is not installed (scripts/deps.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile big(dir.filePath(QStringLiteral("big.img")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(65534ll * 512 + 1)); // sparse: one byte over the largest servable file
    }
    TftpServeProcess server(dir.path());
    ASSERT_NE(server.port, 0) << server.err.toStdString();
    const QString local = dir.filePath(QStringLiteral("received"));
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer took;
    took.start();
    client.start(program, ClientArgs(name, QStringLiteral("big.img"), local, server.port));
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_LT(took.elapsed(), 1000) << client.readAll().toStdString();
    const QString said = QString::fromUtf8(client.readAll());
    EXPECT_TRUE(said.contains(QStringLiteral("too large"), Qt::CaseInsensitive)) << said.toStdString();
    EXPECT_LE(QFileInfo(local).size(), 0);
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_TRUE(server.err.contains(QStringLiteral("слишком велик"))) << server.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Clients, TftpTooLargeTest, ::testing::Values("busybox", "tftp", "atftp"));

} // namespace
