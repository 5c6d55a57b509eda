#pragma once

#include "core/update/UpdateRun.h"

#include <QObject>
#include <memory>

class RealClock;
class QTcpSocket;
class QTimer;

// The update on the wire: a raw QTcpSocket for telnet, a TftpSocket for the TFTP server and one QTimer
// for every deadline, all on the session clock, around one UpdateRun. Socket events and the timer go
// straight into the run; the web steps it asks for run from the event loop; nothing here waits. Finished comes from the
// event loop after the run ended, so its receiver may drop the driver.
class UpdateDriver : public QObject
{
    Q_OBJECT
public:
    UpdateDriver(Session& session, WebClient& web, DialogSink& dialogs, WizardHost& host, UpdateView& view,
                 RealClock& clock, QObject* parent = nullptr);
    ~UpdateDriver() override;

    void Start() { run_->Start(); }
    void Stop() { run_->Stop(); }
    UpdateRun& Run() { return *run_; }

Q_SIGNALS:
    void Finished(const UpdateOutcome& outcome);

private:
    class Telnet;
    class Udp;
    class Timer;
    class WebSteps;

    std::unique_ptr<Telnet> telnet_;
    std::unique_ptr<Udp> udp_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<TftpFileSource> files_;
    std::unique_ptr<WebSteps> webSteps_;
    std::unique_ptr<UpdateRun> run_;
};
