#pragma once

#include "core/bench/BenchReport.h"
#include "core/bench/BenchSteps.h"
#include "core/record/ProvisionRecord.h"
#include "core/bench/ProgressPacing.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class EchoClient;
class QTextStream;
struct Session;

// One adapter of `kmctl provision`, run inside the adapter's own network namespace: the adapter takes the
// PC address once, then the bench's road (ProvisionRun) runs its terminals. Identification runs here; the
// update and the configuration run as `kmctl update` and `kmctl configure`, which hand their outcome over
// in the file KMCTL_OUTCOME names. The console lines and the record line are written here.
class ProvisionWorker : public BenchSteps, public BenchReport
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
        // The bench's report as event lines on standard output, for a window to follow (no other output
        // there).
        bool events = false;
        // The options the verbs of a step are run with (addresses, firmware folder, time scale, accounts).
        QStringList verbOptions;
    };

    ProvisionWorker(Settings settings, std::function<std::unique_ptr<Session>()> newSession, QTextStream& out,
                    QTextStream& err);
    ~ProvisionWorker() override;

    // 0 every terminal provisioned, 1 any failed, 128 + signal when told to end.
    int Run();

    // BenchSteps
    bool WaitForArrival() override;
    bool WaitForDeparture() override;
    Identified Identify(ProvisionRecord& record) override;
    VerbEnd Update() override;
    VerbEnd Configure() override;
    bool Stopping() const override { return signal_ != 0; }

    // BenchReport
    void WaitingForTerminal() override;
    // A line for each step, and paced lines of its progress (the waits with their time left).
    void StepStarted(const QString& step) override;
    void StepProgress(const BenchProgress& progress) override;
    void SameTerminal(const ProvisionRecord& record) override;
    bool TerminalEnded(const ProvisionRecord& record) override;
    void WaitingForDeparture() override;

private:
    class Presence;
    bool PrepareAdapter(const Session& session);
    // Runs `kmctl VERB ...` to its end, the end requested by a signal passed on; with `passWarnings` its
    // lines on standard error reach the console once each. The outcome is the one the verb handed over.
    VerbEnd RunVerb(const QStringList& arguments, bool passWarnings);
    QStringList Secrets(const Session& session) const;
    void Event(const QByteArray& line);

    Settings s_;
    std::function<std::unique_ptr<Session>()> newSession_;
    QTextStream& out_;
    QTextStream& err_;
    std::unique_ptr<EchoClient> echo_;
    std::unique_ptr<Session> first_;
    std::unique_ptr<Presence> presence_;
    int signal_ = 0;
    qint64 childPid_ = 0;
    QStringList secrets_;
    QSet<QString> told_; // the verbs' warnings shown so far
    ProgressPacing pacing_; // of the step in hand
};
