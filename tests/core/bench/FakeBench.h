#pragma once

// A cable of the bench in memory: the terminals that come to it in turn, what each step of each one
// ends with, and the moment the bench is told to end.
#include "core/bench/BenchReport.h"
#include "core/bench/BenchSteps.h"
#include "core/record/ProvisionRecord.h"
#include "core/bench/BenchProgress.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Where the end request comes: before the step runs (the step still runs, as a verb that is told at once
// would), or after it ended.
enum class Stage { None, Arrival, Identify, Update, Configure, Departure };

struct FakeTerminal
{
    QString serial;
    QString mac;
    bool found = true;
    QString identifyError;
    bool updateOffered = false;
    BenchSteps::VerbEnd update{0, QJsonObject{{QStringLiteral("Result"), QStringLiteral("updated")},
                                              {QStringLiteral("FwAfter"), QStringLiteral("4.3.0")}}};
    BenchSteps::VerbEnd configure{0, QJsonObject{{QStringLiteral("Result"), QStringLiteral("written")},
                                                 {QStringLiteral("ConfigSaved"), true}}};
    // What the update tells of its progress while it runs.
    QList<BenchProgress> updateProgress;
};

class FakeBench : public BenchSteps, public BenchReport
{
public:
    QList<FakeTerminal> terminals;
    Stage stopAt = Stage::None;
    int stopAtTerminal = 0; // the index of the terminal whose stage ends the run
    bool recordFails = false;

    // What happened, in order: "arrival", "identify SERIAL", "update", "progress STEP PERCENT SECONDS",
    // "configure", "departure", "same", "line OUTCOME".
    QStringList log;
    QList<ProvisionRecord> lines;

    bool WaitForArrival() override
    {
        Maybe(Stage::Arrival, next_);
        if (stopping_ || next_ >= terminals.size())
            return false;
        current_ = next_++;
        log << QStringLiteral("arrival");
        return true;
    }
    bool WaitForDeparture() override
    {
        log << QStringLiteral("departure");
        Maybe(Stage::Departure, current_);
        return !stopping_;
    }
    Identified Identify(ProvisionRecord& record) override
    {
        const FakeTerminal& t = terminals[current_];
        log << QStringLiteral("identify ") + t.serial;
        record.serial = t.serial;
        record.mac = t.mac;
        record.model = QStringLiteral("KMB-RG-7702W");
        record.firmwareBefore = QStringLiteral("4.2.10");
        Maybe(Stage::Identify, current_);
        return {t.found, t.identifyError, t.updateOffered};
    }
    VerbEnd Update() override
    {
        log << QStringLiteral("update");
        for (const BenchProgress& p : terminals[current_].updateProgress)
            if (onProgress)
                onProgress(p);
        Maybe(Stage::Update, current_);
        return terminals[current_].update;
    }
    VerbEnd Configure() override
    {
        log << QStringLiteral("configure");
        Maybe(Stage::Configure, current_);
        return terminals[current_].configure;
    }
    bool Stopping() const override { return stopping_; }

    void WaitingForTerminal() override {}
    void StepStarted(const QString&) override {}
    void StepProgress(const BenchProgress& p) override
    {
        log << QStringLiteral("progress %1 %2 %3").arg(p.step).arg(p.percent).arg(p.secondsLeft);
    }
    void SameTerminal(const ProvisionRecord&) override { log << QStringLiteral("same"); }
    bool TerminalEnded(const ProvisionRecord& record) override
    {
        log << QStringLiteral("line ") + ProvisionRecord::OutcomeName(record.outcome);
        lines << record;
        return !recordFails;
    }
    void WaitingForDeparture() override {}

private:
    void Maybe(Stage stage, qsizetype terminal)
    {
        if (stage == stopAt && terminal == stopAtTerminal)
            stopping_ = true;
    }
    qsizetype next_ = 0;
    qsizetype current_ = 0;
    bool stopping_ = false;
};
