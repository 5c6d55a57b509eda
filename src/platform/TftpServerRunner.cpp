#include "TftpServerRunner.h"

#include "RealClock.h"
#include "diag/Diag.h"

#include <QTimer>
#include <QUdpSocket>

TftpServerRunner::TftpServerRunner(TftpServer& server, RealClock& clock, QObject* parent)
    : QObject(parent)
    , server_(server)
    , clock_(clock)
    , timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TftpServerRunner::TimerFired);
}

TftpServerRunner::~TftpServerRunner() = default;

bool TftpServerRunner::BindPort(const QString& address, quint16 port, QString* error)
{
    // Binding again (after a telnet reconnect) replaces the socket but keeps the transfer state.
    CloseSocket();
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress(address), port)) {
        if (error)
            *error = socket->errorString();
        delete socket;
        return false;
    }
    socket_ = socket;
    connect(socket_, &QUdpSocket::readyRead, this, &TftpServerRunner::ReadPending);
    return true;
}

bool TftpServerRunner::Bind(const QString& address)
{
    for (quint16 port = kFirstPort; port < kPortLimit; port += kPortStep) {
        QString error;
        if (BindPort(address, port, &error))
            return true;
        WriteLog(QStringLiteral("Не удалось запустить tftp-сервер (%1:%2).\nНеобходимо закрыть аналогичные программы.\n"
                                "Ошибка: %3")
                     .arg(address)
                     .arg(port)
                     .arg(error));
    }
    Q_EMIT BindFailed();
    return false;
}

bool TftpServerRunner::IsBound() const
{
    return socket_ != nullptr;
}

quint16 TftpServerRunner::Port() const
{
    return socket_ ? socket_->localPort() : 0;
}

void TftpServerRunner::CloseSocket()
{
    timer_->stop();
    if (socket_) {
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

void TftpServerRunner::Close()
{
    CloseSocket();
    server_.Stop();
}

QString TftpServerRunner::PeerText(const QHostAddress& sender)
{
    bool v4 = false;
    const quint32 ip4 = sender.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : sender.toString();
}

void TftpServerRunner::ReadPending()
{
    // Drain everything waiting: in a fast transfer the next ACK is often there already. The datagram is
    // read into one buffer and handed on without a copy; a transfer costs no allocation per packet here.
    QHostAddress sender;
    quint16 senderPort = 0;
    // Reading until the socket has nothing left costs one system call per datagram less than asking
    // hasPendingDatagrams() first.
    while (socket_) {
        const qint64 n = socket_->readDatagram(buffer_, sizeof buffer_, &sender, &senderPort);
        if (n < 0)
            break;
        if (sender != peerAddress_) {
            peerAddress_ = sender;
            peerText_ = PeerText(sender);
        }
        TftpOutput out = server_.HandleDatagram(QByteArray::fromRawData(buffer_, int(n)),
                                                TftpPeer{peerText_, senderPort}, clock_.NowMs());
        Apply(out);
    }
}

void TftpServerRunner::TimerFired()
{
    TftpOutput out = server_.OnTimer(clock_.NowMs());
    Apply(out);
    ArmTimer();
}

void TftpServerRunner::ArmTimer()
{
    const std::optional<qint64> deadline = server_.Deadline();
    if (!deadline || !socket_) {
        timer_->stop();
        return;
    }
    const qint64 wait = qMax<qint64>(0, *deadline - clock_.NowMs());
    timer_->start(wait == 0 ? 0 : clock_.RealMs(int(qMin<qint64>(wait, 1 << 30))));
}

void TftpServerRunner::Apply(TftpOutput& out)
{
    for (const QString& line : out.log)
        WriteLog(line);
    for (const TftpDatagram& d : out.datagrams) {
        if (!socket_)
            break;
        const QHostAddress to = d.to.address == peerText_ ? peerAddress_ : QHostAddress(d.to.address);
        socket_->writeDatagram(d.bytes, to, d.to.port);
    }
    // Every block moves the deadline 3 s on. Rather than restart the timer per block, it is left to
    // fire at the older deadline; TimerFired then finds nothing due and re-arms for the newer one.
    if (out.timer == TftpOutput::Timer::Start && !timer_->isActive())
        ArmTimer();
    if (out.progress)
        Q_EMIT ProgressChanged(out.progress->maximum, out.progress->position);
    if (!out.status.isEmpty())
        Q_EMIT StatusChanged(out.status);
    if (out.finished)
        Q_EMIT TransferFinished(*out.finished);
    if (out.failure) {
        if (server_.Stopped())
            Close();
        Q_EMIT Failed(*out.failure);
    }
}
