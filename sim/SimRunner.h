#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QThread;
class QTemporaryDir;
class SimServer;

struct SimOptions
{
    QString type; // one of "KMA-RG","KMA-RG:rev.B","KMB-RG","KMB-RG:rev.B","KMB-RG:rev.C","KMB-2"
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 0;        // 0: pick a free port
    quint16 telnetPort = 0;  // telnet console of KMA-RG and KMA-RG:rev.B; 0: pick a free port
    QString firmware;        // empty: the type's default firmware version
    QString scenarioFile;    // JSON scenario file, optional
    QJsonObject scenario;    // scenario options given in code (same keys as the file; override it)
    QString journalFile;     // empty: journal kept in memory only
    double timeScale = 0;    // scale of the reboot time; 0: KM_TIME_SCALE, else 1
    bool journalRaw = false; // the journal file keeps the settings' secrets as sent (SimJournal masks them)
};

// A simulated terminal for tests and demos, in this process or as a child process.
class SimRunner
{
public:
    // Starts a simulated terminal in this process on a thread of its own (never the caller's thread: the client under
    // test blocks while it waits) and returns once it listens; throws std::runtime_error when it cannot listen.
    // Without an application object in the process one is created on the calling thread (the sockets need it).
    static std::unique_ptr<SimRunner> Start(const SimOptions& options);
    // Starts the kmsim executable as a child process with the same options and waits until it listens.
    static std::unique_ptr<SimRunner> StartProcess(const SimOptions& options, const QString& kmsimPath);
    ~SimRunner(); // stops
    QString Address() const;
    quint16 Port() const;
    quint16 TelnetPort() const; // 0 for types without a console
    // Every request so far, refused ones too. In this process as sent; from a child process as its journal
    // file holds them (raw when the runner keeps the file itself or with journalRaw, else secrets masked).
    QList<QJsonObject> Journal() const;
    QStringList JournalTargets() const; // raw request targets in order ("/cgi-bin/...?...", byte for byte)
    QJsonObject State() const;          // the settings the terminal holds now
    void Stop();

    // The scenario object of the options: the file's keys, then those given in code.
    // Throws std::runtime_error when the file cannot be read.
    static QJsonObject MergedScenario(const SimOptions& options);
    // The time scale to use: the options', else KM_TIME_SCALE, else 1.
    static double EffectiveTimeScale(double requested);
    // The kmsim command line that starts a terminal with these options.
    static QStringList ProcessArguments(const SimOptions& options, const QString& journalFile,
                                        const QString& stateFile);

private:
    SimRunner() = default;

    QString address_;
    quint16 port_ = 0;
    quint16 telnetPort_ = 0;
    // In this process.
    QThread* thread_ = nullptr;
    SimServer* server_ = nullptr;
    // As a child process.
    QProcess* process_ = nullptr;
    std::unique_ptr<QTemporaryDir> tempDir_;
    QString journalFile_;
    QString stateFile_;
};
