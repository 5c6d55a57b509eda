#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <functional>

class QTimer;
class QUdpSocket;

// A plain TFTP client (read requests, 512-byte blocks, octet mode) that sends from a given local
// address: the simulated terminal fetches from its own address, as a real terminal does. busybox tftp
// cannot choose its source address, so it is used only where the system would pick the terminal's
// address anyway. Like busybox, the first DATA fixes the server's port; a packet from anywhere else
// gets "Unknown transfer ID"; a silent server gets the last packet again, five times.
class SimTftpClient : public QObject
{
    Q_OBJECT
public:
    explicit SimTftpClient(QObject* parent = nullptr);

    // True when a datagram to host:port would leave from `local` without binding it.
    static bool SystemSendsFrom(const QHostAddress& local, const QString& host, quint16 port);

    // Fetches `name` into `file`; done(ok, the text busybox would print on failure).
    void Fetch(const QHostAddress& local, const QString& name, const QString& file, const QString& host, quint16 port,
               std::function<void(bool, const QString&)> done);

private:
    void OnReadyRead();
    void Resend();
    void Finish(bool ok, const QString& text);

    QUdpSocket* socket_;
    QTimer* timer_;
    QHostAddress server_;
    quint16 serverPort_ = 0;
    bool pinned_ = false;
    QByteArray last_;
    quint16 expected_ = 1;
    QByteArray data_;
    QString file_;
    int tries_ = 0;
    std::function<void(bool, const QString&)> done_;
};
