#include "SimCable.h"

#include "SimServer.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>

SimCable::SimCable(const SimTerminalArgs& args, const SimScenario& first, double timeScale, QTextStream& out,
                   QObject* parent)
    : QObject(parent)
    , args_(args)
    , first_(first)
    , timeScale_(timeScale)
    , out_(out)
    , poll_(this)
{
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, &SimCable::Check);
}

SimCable::~SimCable()
{
    Stop();
}

SimScenario SimCable::Nth(const SimScenario& first, const SimBatch& batch, int index)
{
    SimScenario s = first;
    if (index == 0)
        return s;
    s.serial = batch.sameSerial ? first.serial : SimScenario::NextSerial(first.serial, index);
    s.mac = SimScenario::NextMac(first.mac, index);
    if (!batch.firmwares.isEmpty())
        s.firmware = batch.firmwares.at((index - 1) % batch.firmwares.size());
    return s;
}

QString SimCable::Start()
{
    const QString problem = StartServer();
    if (problem.isEmpty() && args_.batch.count > 1)
        poll_.start();
    return problem;
}

void SimCable::Stop()
{
    poll_.stop();
    if (server_) {
        server_->Stop();
        delete server_;
        server_ = nullptr;
    }
}

QString SimCable::StartServer()
{
    const SimScenario scenario = Nth(first_, args_.batch, index_);
    auto* server = new SimServer(scenario, timeScale_, this);
    const SimOptions& o = args_.options;
    const QString problem = server->Start(QHostAddress(o.address), o.port, o.journalFile, o.journalRaw, o.telnetPort,
                                          !args_.telnetPortGiven);
    if (!problem.isEmpty()) {
        delete server;
        return problem;
    }
    server_ = server;
    initialState_ = server_->Terminal().State();
    connect(server_, &SimServer::StateChanged, this, [this] { idle_.restart(); });
    idle_.start();
    Q_EMIT ServerChanged(server_);
    out_ << "kmsim: listening on " << server_->Address().toString() << ":" << server_->Port() << " ("
         << scenario.type << ", firmware " << scenario.firmware;
    if (server_->TelnetPort())
        out_ << ", telnet " << server_->TelnetPort();
    if (args_.batch.count > 1)
        out_ << ", terminal " << index_ + 1 << " of " << args_.batch.count << ", serial " << scenario.serial
             << ", MAC " << scenario.mac;
    out_ << ")" << Qt::endl;
    return QString();
}

void SimCable::Check()
{
    if (!server_ || swapping_ || index_ + 1 >= args_.batch.count || server_->Rebooting())
        return;
    // Done once configured: its settings are no longer those it came up with.
    if (server_->Terminal().State() == initialState_)
        return;
    if (idle_.elapsed() < qint64(args_.batch.idleSeconds * 1000.0 * timeScale_))
        return;
    Swap();
}

void SimCable::Swap()
{
    swapping_ = true;
    SetLink(false);
    server_->Stop();
    server_->deleteLater();
    server_ = nullptr;
    ++index_;
    out_ << "kmsim: terminal " << index_ << " unplugged" << Qt::endl;
    QTimer::singleShot(int(args_.batch.pauseSeconds * 1000.0 * timeScale_), this, &SimCable::Next);
}

void SimCable::Next()
{
    // The listener binds the terminal's address while the link is still down: nothing reaches it until up.
    const QString problem = StartServer();
    if (!problem.isEmpty())
        out_ << "kmsim: the next terminal cannot listen: " << problem << Qt::endl;
    SetLink(true);
    swapping_ = false;
}

bool SimCable::SetLink(bool up)
{
    if (args_.batch.link.isEmpty())
        return true;
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"),
                                    args_.batch.link, up ? QStringLiteral("up") : QStringLiteral("down")});
    const bool ok = ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    if (!ok)
        out_ << "kmsim: cannot take " << args_.batch.link << (up ? " up" : " down") << Qt::endl;
    return ok;
}
