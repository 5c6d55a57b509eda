#include "SimServer.h"

#include "SimConsole.h"

#include <QTcpSocket>
#include <QTimer>

SimServer::SimServer(const SimScenario& scenario, double timeScale, QObject* parent)
    : QObject(parent)
    , scenario_(scenario)
    , timeScale_(timeScale > 0 ? timeScale : 1.0)
    , terminal_(scenario)
    , rebootTimer_(this)
{
    rebootTimer_.setSingleShot(true);
    connect(&rebootTimer_, &QTimer::timeout, this, &SimServer::EndReboot);
}

SimServer::~SimServer()
{
    Stop();
}

QString SimServer::Start(const QHostAddress& address, quint16 port, const QString& journalFile, bool journalRaw,
                         quint16 telnetPort, bool telnetFallback)
{
    QString error;
    if (!journal_.Open(journalFile, journalRaw, &error))
        return QStringLiteral("cannot open the journal %1: %2").arg(journalFile, error);
    // Set before the server listens, so no request can be journaled ahead of the secrets.
    journal_.SetSecretValues({scenario_.userPassword, scenario_.adminPassword});
    address_ = address;
    port_ = port;
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::newConnection, this, &SimServer::OnNewConnection);
    if (!server_->listen(address, port)) {
        error = server_->errorString();
        delete server_;
        server_ = nullptr;
        return QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(error);
    }
    // Port 0 lets the system choose. The real number is stored because Listen() must come back on
    // the same port after a reboot.
    port_ = server_->serverPort();
    if (scenario_.HasConsole()) {
        telnet_ = new QTcpServer(this);
        connect(telnet_, &QTcpServer::newConnection, this, &SimServer::OnNewConsole);
        // The port is settled now, so it can be told even while the console stays closed.
        if (!telnet_->listen(address, telnetPort) && !(telnetFallback && telnet_->listen(address, 0))) {
            // The HTTP server is already listening here, so Stop() takes it down too and a failed
            // Start leaves nothing open.
            error = telnet_->errorString();
            Stop();
            return QStringLiteral("cannot listen for telnet on %1:%2: %3").arg(address.toString()).arg(telnetPort).arg(error);
        }
        // Kept apart from the listener, since UpdateConsole() closes it and later reopens it on
        // this number.
        telnetPort_ = telnet_->serverPort();
        UpdateConsole();
    }
    return QString();
}

bool SimServer::TelnetListening() const
{
    return telnet_ && telnet_->isListening();
}

void SimServer::UpdateConsole()
{
    if (!telnet_)
        return;
    // All three must agree: the terminal is up, the scenario doesn't keep the console shut, and
    // the running configuration has LAN telnet on.
    const bool open = !rebooting_ && !scenario_.telnetClosed && terminal_.LanTelnet();
    if (open && !telnet_->isListening()) {
        if (!telnet_->listen(address_, telnetPort_))
            qWarning("kmsim: cannot listen for telnet on %s:%u", qPrintable(address_.toString()), telnetPort_);
    } else if (!open && telnet_->isListening()) {
        telnet_->close();
    }
}

void SimServer::OnNewConsole()
{
    while (QTcpSocket* socket = telnet_->nextPendingConnection()) {
        consoles_.append(socket);
        new SimConsole(socket, this);
    }
}

void SimServer::RebootFromConsole()
{
    // No HTTP connection is waiting for an answer here, so nullptr makes BeginReboot cut all of
    // them.
    BeginReboot(false, nullptr);
}

bool SimServer::Listen()
{
    if (!server_)
        return false;
    if (server_->isListening())
        return true;
    return server_->listen(address_, port_);
}

// Can be called repeatedly, since the server pointers are checked and then nulled. The reboot
// timer stops first so that EndReboot can't reopen a listener afterwards.
void SimServer::Stop()
{
    rebootTimer_.stop();
    for (const QPointer<QTcpSocket>& console : std::as_const(consoles_))
        if (console)
            console->abort();
    consoles_.clear();
    if (telnet_) {
        telnet_->close();
        delete telnet_;
        telnet_ = nullptr;
    }
    // The keys are copied and the hash emptied before any abort, so the loop doesn't depend on a
    // container that a disconnected handler could change.
    const auto sockets = connections_.keys();
    connections_.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

void SimServer::OnNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // A pending socket is a child of its QTcpServer and would be deleted with it. Without a
        // parent, it is freed by the disconnected handler, Stop() or BeginReboot().
        socket->setParent(nullptr);
        connections_.insert(socket, std::make_shared<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // Like the terminals' small servers: a client that never completes its request is let go.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [this, socket] {
            // Only unanswered connections are aborted. A stalled one already counts as answered,
            // so it outlives this timeout.
            const auto it = connections_.constFind(socket);
            if (it != connections_.constEnd() && !it.value()->answered)
                socket->abort();
        });
        idle->start(RequestTimeoutMs);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (connections_.remove(socket))
                socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected may not be signalled again, so they
        // are read here.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void SimServer::OnReadyRead(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    // Holding a copy keeps the parser alive when Answer() aborts the socket and the disconnected
    // handler removes the hash entry.
    std::shared_ptr<Connection> c = it.value();
    const QByteArray data = socket->readAll();
    if (c->answered)
        return;
    const auto result = c->parser.Feed(data);
    if (result == SimHttpParser::Result::NeedMore)
        return;
    // Set before answering, so later bytes on this connection are read and dropped instead of
    // starting a second answer.
    c->answered = true;
    if (result == SimHttpParser::Result::Error) {
        SimHttpRequest bad = c->parser.Request();
        journal_.Append(bad, QString(), c->parser.ErrorStatus());
        Send(socket, SimResponse::Error(c->parser.ErrorStatus()), false, false);
        return;
    }
    Answer(socket, c->parser.Request());
}

// A fault for the exact path wins over "*", and once used up it doesn't fall back to "*". With
// times = 2, hits 0 and 1 return the fault and the third request gets none; a negative value never
// runs out. Paths served by "*" share one counter, and a reboot doesn't reset the counts.
SimFault SimServer::TakeFault(const QString& path)
{
    QString key = scenario_.faults.contains(path) ? path : QString();
    if (key.isEmpty() && scenario_.faults.contains(QStringLiteral("*")))
        key = QStringLiteral("*");
    if (key.isEmpty())
        return SimFault();
    const SimFault f = scenario_.faults.value(key);
    int& hits = faultHits_[key];
    if (f.times >= 0 && hits >= f.times)
        return SimFault();
    ++hits;
    return f;
}

void SimServer::Answer(QTcpSocket* socket, const SimHttpRequest& request)
{
    const QString path = QString::fromLatin1(request.Path());
    QString user;
    SimResponse response = terminal_.Handle(request, &user);
    // A refused account is refused before any page could misbehave.
    SimFault fault;
    if (response.status != 401)
        fault = TakeFault(path);
    using Kind = SimFault::Kind;
    switch (fault.kind) {
    case Kind::Status: {
        response = SimResponse::Error(fault.status);
        if (fault.status == 401)
            response.extraHeaders = "WWW-Authenticate: Basic realm=\"" +
                                    (scenario_.IsKmaRg() ? QByteArray("OpenWrt") : scenario_.type.toLatin1()) +
                                    "\"\r\n";
        break;
    }
    case Kind::NotFoundText:
        response = SimResponse::Html(QStringLiteral("<html><head><title>404 Not Found</title></head>\n<body>\n"
                                                    "<h1>404 Not Found</h1>\n</body></html>\n"),
                                     false);
        break;
    case Kind::Garbled: {
        // The same length, but no marker survives and the bytes are not valid text.
        for (int i = 0; i < response.body.size(); ++i)
            response.body[i] = char(response.body[i] ^ 0x9c);
        break;
    }
    case Kind::Oversized: {
        QByteArray filler;
        const QByteArray line = "<!-- padding padding padding padding padding padding padding padding -->\n";
        const qint64 need = scenario_.oversizedBytes - response.body.size();
        if (need > 0) {
            filler.reserve(need);
            while (filler.size() < need)
                filler.append(line);
            response.body.insert(response.body.lastIndexOf("</body>") >= 0 ? response.body.lastIndexOf("</body>") : 0,
                                 filler);
        }
        break;
    }
    case Kind::BlankLines:
        response.body = QByteArray(8000000, '\n');
        break;
    default:
        break;
    }
    journal_.Append(request, user, fault.kind == Kind::Stall || fault.kind == Kind::Drop ? 0 : response.status);
    Q_EMIT StateChanged();
    switch (fault.kind) {
    case Kind::Stall:
        return; // the connection stays open and silent until the client gives up
    case Kind::Drop:
        socket->abort();
        return;
    case Kind::StallMidAnswer:
        Send(socket, response, true, false);
        return;
    case Kind::DropMidAnswer:
        Send(socket, response, true, true);
        return;
    case Kind::Delay:
        // A terminal that takes its time but answers before the client's time-out.
        QTimer::singleShot(int(fault.seconds * 1000.0 * timeScale_), socket, [this, socket, response] {
            Send(socket, response, false, false);
            if (response.after != SimResponse::After::Nothing)
                BeginReboot(response.after == SimResponse::After::FactoryResetAndReboot, socket);
        });
        return;
    default:
        break;
    }
    Send(socket, response, false, false);
    if (response.after != SimResponse::After::Nothing)
        BeginReboot(response.after == SimResponse::After::FactoryResetAndReboot, socket);
}

void SimServer::Send(QTcpSocket* socket, const SimResponse& r, bool cut, bool closeAfterCut)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " " + SimResponse::ReasonPhrase(r.status) + "\r\n";
    head += scenario_.IsKmaRg() ? "Server: httpd\r\n" : "Server: micro_httpd\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    // States the full length even for a cut answer. A body of 1001 bytes is announced as 1001
    // while only 500 are sent, which lets the client notice the gap.
    head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    head += "Cache-Control: no-cache\r\n";
    head += r.extraHeaders;
    head += "Connection: close\r\n\r\n";
    if (cut) {
        socket->write(head + r.body.left(r.body.size() / 2));
        socket->flush();
        if (closeAfterCut)
            socket->disconnectFromHost();
        return;
    }
    socket->write(head + r.body);
    // Closes only after the written data has gone out, unlike abort(), which discards it.
    socket->disconnectFromHost();
}

void SimServer::BeginReboot(bool factoryReset, QTcpSocket* answering)
{
    // Must precede UpdateConsole(), which closes the telnet listener on seeing this flag.
    rebooting_ = true;
    if (factoryReset)
        terminal_.FactoryReset();
    // Unreachable: no listener, every other connection cut; the answer to the reboot request still goes out.
    if (server_)
        server_->close();
    const auto sockets = connections_.keys();
    for (QTcpSocket* other : sockets) {
        if (other == answering)
            continue;
        connections_.remove(other);
        other->disconnect(this);
        other->abort();
        other->deleteLater();
    }
    // The console goes down with the rest; what it printed last still reaches the client.
    for (const QPointer<QTcpSocket>& console : std::as_const(consoles_))
        if (console)
            console->disconnectFromHost();
    consoles_.clear();
    UpdateConsole();
    // 60 seconds at a time scale of 0.1 give 6000 ms. Even at 0 the timer fires from the event
    // loop, so EndReboot never runs inside this call. Another reboot request meanwhile restarts
    // the wait.
    const int ms = int(scenario_.rebootSeconds * 1000.0 * timeScale_);
    rebootTimer_.start(qMax(0, ms));
}

void SimServer::EndReboot()
{
    terminal_.FinishReboot();
    // Cleared before UpdateConsole(), which would otherwise keep the console closed.
    rebooting_ = false;
    UpdateConsole();
    if (!Listen())
        qWarning("kmsim: cannot listen again after the reboot on %s:%u", qPrintable(address_.toString()), port_);
    Q_EMIT StateChanged();
}
