// What a running `kmctl tftp-serve` has loaded: the web client's library and its chain (TLS, LDAP, SSH)
// are megabytes of memory the TFTP server never uses.
#include "TftpServeProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(TftpServeLibraries, TheServerLoadsNoneOfTheWebClientsLibraries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TftpServeProcess server(dir.path());
    ASSERT_NE(server.port, 0) << server.err.toStdString();

    QFile maps(QStringLiteral("/proc/%1/maps").arg(server.process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    ASSERT_TRUE(mapped.contains("libQt6Core")) << "not the server's own map";
    for (const char* library : {"libcurl", "libgnutls", "libldap", "libssh", "libnghttp2", "librtmp", "libssl"})
        EXPECT_FALSE(mapped.contains(library)) << library << " is loaded by kmctl tftp-serve";
    EXPECT_EQ(server.Stop(), 0) << server.err.toStdString();
}

} // namespace
