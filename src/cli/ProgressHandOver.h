#pragma once

#include "core/bench/BenchProgress.h"

#include <memory>

class ProgressFile;
class UploadSteps;

// With KMCTL_PROGRESS=FILE in the environment a long verb tells how far it has come, as it goes: one
// JSON line per change appended to FILE (see BenchProgress), never through a link nor into a FIFO or a
// device. Without it, or when the file is not a regular one, nothing is written and the verb runs as
// ever. The program that runs the verb reads the lines as they come, never the console.
class ProgressHandOver
{
public:
    static constexpr const char* Variable = "KMCTL_PROGRESS";

    // `step`: the bench step the verb is ("update", "configure").
    explicit ProgressHandOver(const QString& step);
    ~ProgressHandOver();

    void SetStage(const QString& stage);
    void SetStatus(const QString& status);
    void SetPercent(int percent);
    void SetSecondsLeft(int seconds);
    // A wait of fixed length begins: what it waits for and its length, in one report.
    void StartWait(const QString& status, int seconds);
    // Each step of the writer, as it ends, names the area being written.
    void FollowSteps(UploadSteps& steps);

private:
    void Send();

    std::unique_ptr<ProgressFile> file_;
    BenchProgress now_;
    BenchProgress sent_;
};
