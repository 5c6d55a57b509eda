#pragma once

#include "SimHttpParser.h"
#include "SimJournal.h"
#include "SimResponse.h"
#include "SimScenario.h"
#include "SimTerminal.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <memory>

class QTcpSocket;

// The sockets of one simulated terminal: an HTTP/1.1 server on its address that reads one request
// per connection, lets the terminal answer it, injects the scenario's faults, journals every
// request, and goes unreachable for the reboot time after a reboot.
// Lives on one thread (the one its event loop runs on); Journal and State may be read from any.
class SimServer : public QObject
{
    Q_OBJECT
public:
    SimServer(const SimScenario& scenario, double timeScale, QObject* parent = nullptr);
    ~SimServer() override;

    // Opens the journal and starts listening. Returns an error text, or empty.
    // Types with a console also listen for telnet on telnetPort (0: a free port) while LAN telnet is on;
    // with telnetFallback a free port is taken when that one cannot be had (23 without root).
    QString Start(const QHostAddress& address, quint16 port, const QString& journalFile, bool journalRaw = false,
                  quint16 telnetPort = 0, bool telnetFallback = false);
    void Stop();
    quint16 Port() const { return port_; }
    QHostAddress Address() const { return address_; }
    bool Rebooting() const { return rebooting_; }
    // The console's port (0 for types without one), also while the console is closed.
    quint16 TelnetPort() const { return telnetPort_; }
    bool TelnetListening() const;
    double TimeScale() const { return timeScale_; }
    // The console asked for a reboot: its session ends and the terminal is unreachable for the reboot time.
    void RebootFromConsole();

    SimJournal& Journal() { return journal_; }
    // Time a client has to send its whole request (real time).
    static constexpr int RequestTimeoutMs = 30000;
    SimTerminal& Terminal() { return terminal_; }

Q_SIGNALS:
    // After every request and every reboot, for whoever mirrors the state to a file.
    void StateChanged();

private:
    struct Connection
    {
        SimHttpParser parser;
        bool answered = false;
    };

    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const SimHttpRequest& request);
    void Send(QTcpSocket* socket, const SimResponse& response, bool cut, bool closeAfterCut);
    SimFault TakeFault(const QString& path);
    void BeginReboot(bool factoryReset, QTcpSocket* answering);
    void EndReboot();
    bool Listen();
    // Opens or closes the console as the terminal boots with LAN telnet on or off.
    void UpdateConsole();
    void OnNewConsole();

    SimScenario scenario_;
    double timeScale_;
    SimTerminal terminal_;
    SimJournal journal_;
    QTcpServer* server_ = nullptr;
    QHash<QTcpSocket*, std::shared_ptr<Connection>> connections_;
    QTimer rebootTimer_;
    QHostAddress address_;
    quint16 port_ = 0;
    bool rebooting_ = false;
    QMap<QString, int> faultHits_;
    QTcpServer* telnet_ = nullptr;
    quint16 telnetPort_ = 0;
    QList<QPointer<QTcpSocket>> consoles_;
};
