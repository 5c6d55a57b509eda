#pragma once

#include "cli/ProgressHandOver.h"
#include "core/update/UpdateIo.h"

// The update's view as kmctl shows it, with its progress handed over as well (KMCTL_PROGRESS).
class ProgressUpdateView : public UpdateView
{
public:
    explicit ProgressUpdateView(UpdateView& shown)
        : shown_(shown)
        , progress_(QStringLiteral("update"))
    {
    }
    void SetStatus(const QString& text) override;
    void SetProgress(int maximum, int position) override;
    void SetProgressVisible(bool visible) override { shown_.SetProgressVisible(visible); }
    void SetStep(int number, int count, const QString& title) override;
    void SetTimeLeft(int seconds) override;
    void SetVersions(const QString& before, const QString& after) override;

private:
    UpdateView& shown_;
    ProgressHandOver progress_;
};
