#pragma once

#include "SimCommandLine.h"
#include "SimScenario.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

class SimServer;
class QTextStream;

// One cable with terminals presented one after another: the first listens at once; when it is done
// (its settings changed, no request for the idle time) the link goes down, the next terminal comes up
// after the pause, factory-fresh, with its own serial number, MAC address and firmware.
class SimCable : public QObject
{
    Q_OBJECT
public:
    SimCable(const SimTerminalArgs& args, const SimScenario& first, double timeScale, QTextStream& out,
             QObject* parent = nullptr);
    ~SimCable() override;

    // Starts the first terminal; an error text, or empty.
    QString Start();
    void Stop();
    SimServer* Server() const { return server_; }
    // The scenario of the terminal `index` (0 for the first).
    static SimScenario Nth(const SimScenario& first, const SimBatch& batch, int index);

Q_SIGNALS:
    void ServerChanged(SimServer* server);

private:
    QString StartServer();
    void Check();
    void Swap();
    void Next();
    bool SetLink(bool up);

    SimTerminalArgs args_;
    SimScenario first_;
    double timeScale_;
    QTextStream& out_;
    SimServer* server_ = nullptr;
    int index_ = 0;
    QTimer poll_;
    QElapsedTimer idle_;
    bool swapping_ = false;
    QJsonObject initialState_; // the settings the terminal came up with

};
