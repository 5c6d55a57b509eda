#pragma once

#include "core/bench/BenchReport.h"
#include "core/record/ProvisionRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One cable of the bench view as the bench's road tells it (BenchReport): what the cable does now in
// words, the terminal in hand or the one done last, the time taken and the count per cable. The view draws
// it; nothing here decides a step.
class TBenchRow : public BenchReport
{
public:
    enum class State {
        Starting, // the adapter is being moved, no word from the road yet
        Waiting,  // waiting for a terminal
        Identifying,
        Updating,
        Writing,
        Ended,     // the terminal's line is written (done, failed, interrupted)
        Same,      // the terminal done last is back after its reboot
        Departing, // waiting for the terminal done to be unplugged
        Left,      // the terminal done was unplugged; waiting for the next
        Stopped,   // the cable's work ended
    };

    TBenchRow(QString adapter, QString type, bool update);

    // BenchReport
    void WaitingForTerminal() override;
    void StepStarted(const QString& step) override;
    void StepProgress(const BenchProgress& progress) override;
    void SameTerminal(const ProvisionRecord& record) override;
    bool TerminalEnded(const ProvisionRecord& record) override;
    void WaitingForDeparture() override;

    // The cable's work is over (its worker ended); `why` when it ended before any terminal.
    void WorkEnded(const QString& why);
    // A line the bench or the cable's worker wrote about this cable.
    void Note(const QString& line);
    QString LastNote() const { return notes_.isEmpty() ? QString() : notes_.last(); }

    const QString& Adapter() const { return adapter_; }
    const QString& Type() const { return type_; }
    bool UpdateWanted() const { return update_; }
    State Now() const { return state_; }
    QString StateText() const;
    QString Model() const;
    QString Serial() const;
    QString FirmwareBefore() const;
    QString FirmwareAfter() const;
    // Seconds the terminal in hand has taken so far, or the last one took; empty before any.
    QString TimeTaken() const;
    int Done() const { return done_; }
    int Failed() const { return failed_; }
    bool Busy() const;
    // The steps of the terminal done last, its record line (masked as written) and the cable's notes.
    QString Details() const;

    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // Told each record the cable ends with (the view's summary).
    std::function<void(const ProvisionRecord&)> ended;

private:
    QString adapter_;
    QString type_;
    bool update_ = false;
    State state_ = State::Starting;
    QString step_;
    int percent_ = -1;
    int secondsLeft_ = -1;
    QDateTime started_;
    qint64 lastMs_ = -1;
    std::optional<ProvisionRecord> last_;
    int done_ = 0;
    int failed_ = 0;
    QString ended_; // why the work ended early
    QStringList notes_;
};
