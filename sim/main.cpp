#include "platform/FileAccess.h"
#include "SimCable.h"
#include "SimCommandLine.h"
#include "SimRunner.h"
#include "SimScenario.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed: it writes one byte to the socket pair,
// and the notifier in main turns that into quit() on the event loop.
void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &c, 1);
}

void WriteState(SimServer* server, const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a reader does
    // not meet a half-written state.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(server->Terminal().State()).toJson());
    file.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    FileAccess::Install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kmsim"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    quint16 defaultPort = 80;
    bool ok = false;
    const uint envPort = qEnvironmentVariable("KM_HTTP_PORT").toUInt(&ok);
    if (ok && envPort > 0 && envPort < 65536)
        defaultPort = quint16(envPort);

    SimCommandLine cmd;
    const QString error = cmd.Parse(app.arguments(), defaultPort);
    if (cmd.help) {
        out << SimCommandLine::HelpText();
        return 0;
    }
    if (cmd.version) {
        out << "kmsim " << KM_VERSION_STRING << Qt::endl;
        return 0;
    }
    if (!error.isEmpty()) {
        err << "kmsim: " << error << Qt::endl;
        return 2;
    }

    // SIGINT and SIGTERM end the event loop, so the journal is closed cleanly. Installed before the first
    // terminal reports listening: whoever waits for that line may stop kmsim right after.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }

    const double scale = SimRunner::EffectiveTimeScale(cmd.timeScale);
    QList<SimCable*> cables;
    for (const auto& t : cmd.terminals) {
        SimScenario scenario;
        QString problem;
        try {
            problem =
                SimScenario::Build(t.options.type, t.options.firmware, SimRunner::MergedScenario(t.options), &scenario);
        } catch (const std::runtime_error& e) {
            problem = QString::fromStdString(e.what());
        }
        QHostAddress address;
        if (problem.isEmpty() && !address.setAddress(t.options.address))
            problem = QStringLiteral("not an address: %1").arg(t.options.address);
        auto* cable = new SimCable(t, scenario, scale, out, &app);
        if (!t.stateFile.isEmpty()) {
            const QString stateFile = t.stateFile;
            QObject::connect(cable, &SimCable::ServerChanged, cable, [stateFile](SimServer* server) {
                WriteState(server, stateFile);
                QObject::connect(server, &SimServer::StateChanged, server,
                                 [server, stateFile] { WriteState(server, stateFile); });
            });
        }
        if (problem.isEmpty())
            problem = cable->Start();
        if (!problem.isEmpty()) {
            err << "kmsim: " << t.options.type << ": " << problem << Qt::endl;
            return 1;
        }
        cables.append(cable);
    }

    const int rc = app.exec();
    for (SimCable* c : cables)
        c->Stop();
    return rc;
}
