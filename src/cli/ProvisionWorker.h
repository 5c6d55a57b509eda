#pragma once

#include "provision/ProvisionRecord.h"
#include "provision/TerminalIdentity.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class EchoClient;
class QJsonObject;
class QTextStream;
struct Session;
struct StartupOptions;

// One adapter of `kmctl provision`, run inside the adapter's own network namespace: the adapter takes
// the PC address once, then each terminal on its cable is identified, updated when asked and the
// decision offers it, configured from the choices file, and gets its line in the record; with `loop`
// the worker then waits for the terminal to go and the next one to come, until it is told to end.
class ProvisionWorker
{
public:
    struct Settings
    {
        QString adapter;
        QString type;
        QString choicesFile;
        QString recordFile;
        bool update = false;
        bool loop = false;
        bool json = false;
        // The options the verbs of a step are run with (addresses, firmware folder, time scale, accounts).
        QStringList verbOptions;
    };

    ProvisionWorker(Settings settings, std::function<std::unique_ptr<Session>()> newSession, QTextStream& out,
                    QTextStream& err);
    ~ProvisionWorker();

    // 0 every terminal provisioned, 1 any failed, 128 + signal when told to end.
    int Run();

    // The record line's view of the JSON a verb printed: the rows, ConfigSaved and the waits.
    static void TakeConfigure(const QJsonObject& json, ProvisionRecord& record);

private:
    bool PrepareAdapter(const Session& session);
    // Provisions the terminal in hand; false when it is the one provisioned last (back after a reboot).
    bool ProvisionOne(ProvisionRecord& record);
    // Runs `kmctl VERB ...` to its end, the end requested by a signal passed on; its JSON object, its
    // status and its last line on standard error; with `passWarnings` its other lines go to the console.
    int RunVerb(const QStringList& arguments, QJsonObject& json, QString& lastError, bool passWarnings = false);
    // The terminal's line to the record and the console; false when the record could not take it.
    bool Finish(ProvisionRecord& record);
    QStringList Secrets(const Session& session) const;

    Settings s_;
    std::function<std::unique_ptr<Session>()> newSession_;
    QTextStream& out_;
    QTextStream& err_;
    std::unique_ptr<EchoClient> echo_;
    int signal_ = 0;
    QString lastIdentity_;
    qint64 childPid_ = 0;
    QStringList secrets_;
    QSet<QString> told_; // the verbs' warnings shown so far
};
