#include "cli/ChildProgress.h"

#include "platform/ProgressFile.h"

ChildProgress::ChildProgress(const QString& step)
    : step_(step)
{
}

ChildProgress::~ChildProgress() = default;

bool ChildProgress::Create(const QString& path, QString* error)
{
    file_ = ProgressFile::Create(path, error);
    return file_ != nullptr;
}

QList<BenchProgress> ChildProgress::Poll()
{
    QList<BenchProgress> reports;
    if (!file_)
        return reports;
    for (const QByteArray& line : lines_.Feed(file_->ReadNew(kMaxBytesPerPoll))) {
        const std::optional<BenchProgress> p = BenchProgress::FromLine(line);
        if (p && p->step == step_)
            reports << *p;
        else
            ++refused_;
    }
    return reports;
}
