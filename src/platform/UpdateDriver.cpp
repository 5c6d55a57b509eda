#include "platform/UpdateDriver.h"

#include "platform/FileAccess.h"
#include "platform/RealClock.h"
#include "platform/linux/TftpSocket.h"
#include "core/session/Session.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

// Raw telnet: no option negotiation. Each attempt gets a socket of its own, so nothing of a closed
// connection reaches the run.
class UpdateDriver::Telnet : public TelnetLink
{
public:
    explicit Telnet(QObject* owner)
        : owner_(owner)
    {
    }
    ~Telnet() override { Close(); }

    void Open(const QString& host, quint16 port) override
    {
        Close();
        socket_ = new QTcpSocket(owner_);
        connected_ = false;
        QTcpSocket* s = socket_;
        QObject::connect(s, &QTcpSocket::connected, s, [this] {
            connected_ = true;
            run->OnTelnetConnected();
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { run->OnTelnetData(s->readAll()); });
        QObject::connect(s, &QTcpSocket::errorOccurred, s, [this](QAbstractSocket::SocketError e) {
            TelnetErrorKind kind = TelnetErrorKind::Disconnect;
            if (!connected_)
                kind = e == QAbstractSocket::HostNotFoundError ? TelnetErrorKind::Lookup : TelnetErrorKind::Connect;
            else if (e != QAbstractSocket::RemoteHostClosedError)
                kind = TelnetErrorKind::General;
            // A lookup failure is a connection that did not open.
            run->OnTelnetError(kind == TelnetErrorKind::Lookup ? TelnetErrorKind::Connect : kind, int(e));
        });
        s->connectToHost(host, port);
    }
    void Close() override
    {
        if (!socket_)
            return;
        QTcpSocket* s = std::exchange(socket_, nullptr);
        s->disconnect();
        s->abort();
        s->deleteLater();
    }
    void Send(const QByteArray& bytes) override
    {
        if (socket_)
            socket_->write(bytes);
    }

    UpdateRun* run = nullptr;

private:
    QObject* owner_;
    QTcpSocket* socket_ = nullptr;
    bool connected_ = false;
};

// The TFTP server's socket: the same piece as the listening socket of kmctl tftp-serve.
class UpdateDriver::Udp : public DatagramEndpoint
{
public:
    explicit Udp(QObject* owner)
        : socket_(new TftpSocket(owner))
    {
        socket_->SetReceiver([this](const QByteArray& bytes, const TftpPeer& from) { run->OnDatagram(bytes, from); });
    }
    ~Udp() override { Close(); }

    bool Bind(const QString& address, quint16 port, QString* error) override
    {
        return socket_->Bind(address, port, error);
    }
    void Close() override { socket_->Close(); }
    void Send(const QByteArray& bytes, const TftpPeer& to) override { socket_->Send(bytes, to); }

    UpdateRun* run = nullptr;

private:
    TftpSocket* socket_;
};

// One single-shot timer for the run's earliest deadline. A later deadline does not restart a timer
// armed for an earlier one (each TFTP block moves a deadline on): it fires, finds nothing due, and
// the run arms it again.
class UpdateDriver::Timer : public DeadlineTimer
{
public:
    Timer(RealClock& clock, QObject* owner)
        : clock_(clock)
        , timer_(new QTimer(owner))
    {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { run->OnTimer(); });
    }
    void Arm(qint64 deadlineMs) override
    {
        if (timer_->isActive() && armedFor_ <= deadlineMs)
            return;
        armedFor_ = deadlineMs;
        const qint64 wait = qMax<qint64>(0, deadlineMs - clock_.NowMs());
        timer_->start(wait == 0 ? 0 : qMax(1, clock_.RealMs(int(qMin<qint64>(wait, 1 << 30)))));
    }
    void Cancel() override { timer_->stop(); }

    UpdateRun* run = nullptr;

private:
    RealClock& clock_;
    QTimer* timer_;
    qint64 armedFor_ = 0;
};

// The web steps run from the event loop, each in a turn of its own; a call still queued when the driver
// goes is dropped with it.
class UpdateDriver::WebSteps : public WebStepQueue
{
public:
    explicit WebSteps(QObject* owner)
        : owner_(owner)
    {
    }
    void Post() override
    {
        QMetaObject::invokeMethod(
            owner_, [this] { run->OnWebStep(); }, Qt::QueuedConnection);
    }

    UpdateRun* run = nullptr;

private:
    QObject* owner_;
};

UpdateDriver::UpdateDriver(Session& session, WebClient& web, DialogSink& dialogs, WizardHost& host, UpdateView& view,
                           RealClock& clock, QObject* parent)
    : QObject(parent)
    , telnet_(std::make_unique<Telnet>(this))
    , udp_(std::make_unique<Udp>(this))
    , timer_(std::make_unique<Timer>(clock, this))
    , files_(FileAccess::FolderSource(session.WorkDir))
    , webSteps_(std::make_unique<WebSteps>(this))
{
    run_ = std::make_unique<UpdateRun>(
        UpdateContext{session, web, dialogs, host, view, clock, *telnet_, *udp_, *timer_, *webSteps_, *files_},
        [this](const UpdateOutcome& outcome) {
            QMetaObject::invokeMethod(
                this, [this, outcome] { Q_EMIT Finished(outcome); }, Qt::QueuedConnection);
        });
    telnet_->run = run_.get();
    udp_->run = run_.get();
    timer_->run = run_.get();
    webSteps_->run = run_.get();
}

UpdateDriver::~UpdateDriver()
{
    // The run goes first: stopping it closes the sockets it holds.
    run_.reset();
}
