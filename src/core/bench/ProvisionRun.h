#pragma once

#include "core/record/ProvisionRecord.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class BenchReport;
class BenchSteps;

// The bench's road on one cable: each terminal that comes is identified, updated when asked and the
// update decision offers it, configured, and leaves its line in the record; with `loop` the road then
// waits for the terminal to go and for the next one, until it is told to end. The steps run behind
// BenchSteps, what happens is told through BenchReport.
class ProvisionRun
{
public:
    struct Settings
    {
        QString adapter;
        QString type;
        bool update = false;
        bool loop = false;
        QString version; // the program's, for the record
    };
    enum class End {
        AllProvisioned, // every terminal looked at was provisioned (or skipped as the one done last)
        SomeFailed,     // a terminal failed, or its line could not be kept
        Stopped,        // told to end, or a step was interrupted
    };

    ProvisionRun(Settings settings, BenchSteps& steps, BenchReport& report);

    End Run();

    // The record's view of the configuration's outcome: its rows, writes, ConfigSaved and waits, and the
    // one writer verdict over them.
    static void TakeConfigure(const QJsonObject& outcome, int status, bool stopping, ProvisionRecord& record);
    // The same terminal, as the bench tells a terminal back after its reboot from the next one: serial
    // and MAC address both alike, and at least one of them known.
    static bool SameTerminal(const ProvisionRecord& a, const ProvisionRecord& b);

    // Stands in for the wall clock of the record's times.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    enum class Look { Recorded, Same, Unrecorded };
    Look ProvisionOne(ProvisionRecord& record);
    // False when the road is to end with the terminal in hand.
    bool Update(ProvisionRecord& record, bool offered);
    void Configure(ProvisionRecord& record);

    Settings s_;
    BenchSteps& steps_;
    BenchReport& report_;
    std::optional<ProvisionRecord> last_; // the terminal provisioned last
};
