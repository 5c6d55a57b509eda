#pragma once

#include "core/bench/BenchProgress.h"
#include "core/bench/ProgressLines.h"

#include <QList>
#include <QString>
#include <memory>

class ProgressFile;

// The runner's end of a child verb's progress hand-over (KMCTL_PROGRESS): the file is made new before
// the child starts, and what the child appends is read as it goes. Only well-formed reports of the
// child's own step are taken; a line that is too long, garbage or of another step is passed over, and a
// flood is read a bounded piece at a time.
class ChildProgress
{
public:
    static constexpr qint64 kMaxBytesPerPoll = 64 * 1024;

    explicit ChildProgress(const QString& step);
    ~ChildProgress();

    // Makes the file (see ProgressFile::Create); false, with the reason, when it cannot be: the child
    // then runs without handing anything over.
    bool Create(const QString& path, QString* error = nullptr);
    // The reports appended since the last call.
    QList<BenchProgress> Poll();
    // Lines passed over so far.
    int Refused() const { return refused_ + lines_.Dropped(); }

private:
    QString step_;
    std::unique_ptr<ProgressFile> file_;
    ProgressLines lines_{BenchProgress::kMaxLine};
    int refused_ = 0;
};
