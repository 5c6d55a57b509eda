/*
 * Runs a simulated terminal for a test, either as a server in a thread of this process or as a
 * separate kmsim process, and offers both through the same methods. Start() fills server_ and
 * thread_, StartProcess() fills process_ and the file paths; Journal() and State() look at server_
 * to decide whether to ask the live object or read the files. Failures while starting are thrown
 * as exceptions. Stop() takes down whatever exists, and the destructor calls it.
 */
#include "SimRunner.h"

#include "SimJournal.h"
#include "SimScenario.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <stdexcept>

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Socket events are only delivered while an application object exists; tests linked with the
    // plain GoogleTest main have none. It lives until the process ends.
    static int argc = 1;
    // QCoreApplication keeps references to argc and argv, so they have to be static; locals would
    // be gone when this function returns.
    static char arg0[] = "kmsim";
    static char* argv[] = {arg0, nullptr};
    new QCoreApplication(argc, argv);
}

// If a runner already exists when this throws, its unique_ptr destroys it, and the destructor
// stops the thread or process.
[[noreturn]] void Fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

} // namespace

// A positive request wins, then a positive number in KM_TIME_SCALE, then 1.0. With a request of 0,
// the variable set to 0.1 gives 0.1, while "abc" or "-2" gives 1.0.
double SimRunner::EffectiveTimeScale(double requested)
{
    if (requested > 0)
        return requested;
    bool ok = false;
    const double env = qEnvironmentVariable("KM_TIME_SCALE").toDouble(&ok);
    return ok && env > 0 ? env : 1.0;
}

QJsonObject SimRunner::MergedScenario(const SimOptions& options)
{
    QJsonObject merged;
    if (!options.scenarioFile.isEmpty()) {
        QFile file(options.scenarioFile);
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read the scenario %1: %2").arg(options.scenarioFile, file.errorString()));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        // Refuses broken JSON as well as valid JSON whose top level is something else, such as an
        // array.
        if (!doc.isObject())
            Fail(QStringLiteral("scenario %1 is not a JSON object: %2").arg(options.scenarioFile, error.errorString()));
        merged = doc.object();
    }
    // Keys given in the options replace those from the file as a whole; nested objects are not
    // merged.
    for (auto it = options.scenario.begin(); it != options.scenario.end(); ++it)
        merged.insert(it.key(), it.value());
    // Only the keys of one terminal: the addresses and the journal come from the options.
    for (const char* key : {"terminals", "address", "port", "journal"})
        merged.remove(QString::fromLatin1(key));
    return merged;
}

std::unique_ptr<SimRunner> SimRunner::Start(const SimOptions& options)
{
    EnsureApplication();
    SimScenario scenario;
    const QString error = SimScenario::Build(options.type, options.firmware, MergedScenario(options), &scenario);
    if (!error.isEmpty())
        Fail(error);
    // The address is checked before the thread is created, so a bad one leaves nothing to take
    // down.
    QHostAddress address;
    if (!address.setAddress(options.address))
        Fail(QStringLiteral("not an address: %1").arg(options.address));

    std::unique_ptr<SimRunner> runner(new SimRunner);
    runner->thread_ = new QThread;
    runner->thread_->setObjectName(QStringLiteral("kmsim ") + scenario.type);
    runner->server_ = new SimServer(scenario, EffectiveTimeScale(options.timeScale));
    // From here on the server's events are handled in its own thread, so the test may block
    // without stopping the simulation.
    runner->server_->moveToThread(runner->thread_);
    runner->thread_->start();
    QString startError;
    SimServer* server = runner->server_;
    // Runs Start() in the server's thread, so its sockets are created where they are used. The
    // thread must already be running, or this call would wait forever. Because the caller is
    // blocked until the lambda ends, capturing local variables by reference works.
    QMetaObject::invokeMethod(
        server, [&] { 
            startError =
                server->Start(address, options.port, options.journalFile, options.journalRaw, options.telnetPort);
        },
        Qt::BlockingQueuedConnection);
    if (!startError.isEmpty()) {
        runner->Stop();
        Fail(startError);
    }
    runner->address_ = address.toString();
    runner->port_ = server->Port();
    runner->telnetPort_ = server->TelnetPort();
    return runner;
}

// Turns the options into the command line of kmsim. Unset options are left out, so the child falls
// back on its own defaults. The two file paths are separate parameters because the runner may
// choose them itself.
QStringList SimRunner::ProcessArguments(const SimOptions& options, const QString& journalFile, const QString& stateFile)
{
    QStringList args = {QStringLiteral("--type"),    options.type,
                        QStringLiteral("--address"), options.address,
                        QStringLiteral("--port"),    QString::number(options.port),
                        QStringLiteral("--telnet-port"), QString::number(options.telnetPort)};
    if (!options.firmware.isEmpty())
        args << QStringLiteral("--firmware") << options.firmware;
    if (!options.scenarioFile.isEmpty())
        args << QStringLiteral("--scenario") << options.scenarioFile;
    if (!options.scenario.isEmpty())
        args << QStringLiteral("--scenario-json")
             << QString::fromUtf8(QJsonDocument(options.scenario).toJson(QJsonDocument::Compact));
    if (!journalFile.isEmpty())
        args << QStringLiteral("--journal") << journalFile;
    if (options.journalRaw)
        args << QStringLiteral("--journal-raw");
    if (!stateFile.isEmpty())
        args << QStringLiteral("--state-file") << stateFile;
    if (options.timeScale > 0)
        args << QStringLiteral("--time-scale") << QString::number(options.timeScale);
    return args;
}

std::unique_ptr<SimRunner> SimRunner::StartProcess(const SimOptions& options, const QString& kmsimPath)
{
    EnsureApplication();
    std::unique_ptr<SimRunner> runner(new SimRunner);
    runner->tempDir_ = std::make_unique<QTemporaryDir>();
    if (!runner->tempDir_->isValid())
        Fail(QStringLiteral("cannot create a temporary folder"));
    // Without a journal path from the caller the file goes into the temporary folder, which is
    // removed together with the runner. The state file is placed there in either case.
    runner->journalFile_ = options.journalFile.isEmpty() ? runner->tempDir_->filePath(QStringLiteral("journal.jsonl"))
                                                         : options.journalFile;
    runner->stateFile_ = runner->tempDir_->filePath(QStringLiteral("state.json"));
    runner->process_ = new QProcess;
    runner->process_->setProcessChannelMode(QProcess::SeparateChannels);
    // A journal the runner keeps for itself stays raw, so the test sees the requests exactly as sent.
    SimOptions childOptions = options;
    if (options.journalFile.isEmpty())
        childOptions.journalRaw = true;
    runner->process_->start(kmsimPath, ProcessArguments(childOptions, runner->journalFile_, runner->stateFile_));
    if (!runner->process_->waitForStarted(10000))
        Fail(QStringLiteral("cannot start %1: %2").arg(kmsimPath, runner->process_->errorString()));
    // kmsim reports "kmsim: listening on ADDRESS:PORT (TYPE)" once it listens.
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    // Waits at most 200 ms at a time, so a child that ends early is noticed soon and not only
    // after the full 15 seconds. Lines already buffered are read first, without waiting.
    while (clock.elapsed() < 15000) {
        if (runner->process_->canReadLine() || runner->process_->waitForReadyRead(200)) {
            while (runner->process_->canReadLine()) {
                const QByteArray line = runner->process_->readLine().trimmed();
                const QByteArray prefix = "kmsim: listening on ";
                if (line.startsWith(prefix)) {
                    const QByteArray where = line.mid(prefix.size()).split(' ').value(0);
                    // The last colon separates the port, so an IPv6 address keeps its own colons.
                    // ADDRESS:8080 gives the address and port 8080.
                    const int colon = where.lastIndexOf(':');
                    runner->address_ = QString::fromLatin1(where.left(colon));
                    runner->port_ = quint16(where.mid(colon + 1).toUInt());
                    const int telnet = line.indexOf(", telnet ");
                    // The marker ", telnet " is 9 characters long, so a line ending in ", telnet
                    // 2323)" yields 2323. Without the marker the telnet port keeps its initial
                    // value.
                    if (telnet > 0)
                        runner->telnetPort_ = quint16(line.mid(telnet + 9).split(')').value(0).toUInt());
                    return runner;
                }
                // Other output is collected only for the error message, in case the child ends
                // before it listens.
                out += line + '\n';
            }
        }
        if (runner->process_->state() == QProcess::NotRunning) {
            const QByteArray err = runner->process_->readAllStandardError();
            Fail(QStringLiteral("kmsim ended before listening: %1").arg(QString::fromLocal8Bit(err + out).trimmed()));
        }
    }
    Fail(QStringLiteral("kmsim did not report listening within 15 s"));
}

SimRunner::~SimRunner()
{
    Stop();
}

QString SimRunner::Address() const
{
    return address_;
}

quint16 SimRunner::Port() const
{
    return port_;
}

quint16 SimRunner::TelnetPort() const
{
    return telnetPort_;
}

// In process the entries come from the live server; for a child process the file is read again on
// each call.
QList<QJsonObject> SimRunner::Journal() const
{
    if (server_)
        return server_->Journal().Entries();
    return SimJournal::ReadFile(journalFile_);
}

// An entry without a target adds an empty text, so positions match those in Journal().
QStringList SimRunner::JournalTargets() const
{
    QStringList targets;
    for (const auto& e : Journal())
        targets.append(e.value(QStringLiteral("target")).toString());
    return targets;
}

// For a child process this reads the state file; one that cannot be opened gives an empty object,
// not an error.
QJsonObject SimRunner::State() const
{
    if (server_)
        return server_->Terminal().State();
    QFile file(stateFile_);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Can be called repeatedly, since each pointer is cleared once its object is gone. It must not be
// called from the server's own thread, where the blocking call would wait for itself.
void SimRunner::Stop()
{
    // The server is deleted in its own thread, while that thread still handles events. After
    // quit() the blocking call would never be answered, so this has to come first.
    if (server_) {
        SimServer* server = server_;
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        server_ = nullptr;
    }
    if (thread_) {
        thread_->quit();
        // A QThread must have finished before it is deleted, hence the wait between quit() and
        // delete.
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    if (process_) {
        if (process_->state() != QProcess::NotRunning) {
            // The child is first asked to end and gets 5 seconds for it; only then is it killed.
            process_->terminate();
            if (!process_->waitForFinished(5000)) {
                process_->kill();
                process_->waitForFinished(5000);
            }
        }
        delete process_;
        process_ = nullptr;
    }
}
