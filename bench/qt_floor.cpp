// The smallest Qt program a TFTP server could be: the application object, one UDP socket bound on
// loopback, an event loop that runs for a moment. Its peak memory is the floor under kmctl tftp-serve,
// measured on the same machine by bench/tftp_vs_tftpd.sh.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0))
        return 1;
    QTimer::singleShot(300, &app, &QCoreApplication::quit);
    return app.exec();
}
