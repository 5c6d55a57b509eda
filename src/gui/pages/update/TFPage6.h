#pragma once

#include "gui/TWizardPage.h"
#include "core/update/UpdateRun.h"

#include <memory>

class QLabel;
class QProgressBar;
class UpdateDriver;

// Wizard page 6: the firmware update. The page shows the step in hand (StepText), the status line LBild,
// the progress bar ProgressSend with the time left in a fixed wait (TimeLeftText) and, at the end, the
// versions before and after (VersionsText); the update itself (UpdateRun behind UpdateDriver) decides
// everything else. While it
// runs the session guard knows: closing the window or a termination signal stops it first, so no
// package file and no socket is left behind.
class TFPage6 : public TWizardPage, private UpdateView
{
    Q_OBJECT
public:
    TFPage6(PageContext& context, QWidget* parent);
    ~TFPage6() override;
    void Enter(bool back) override;

    // The update of this page, while one runs or after it ended; null before the first.
    UpdateDriver* Driver() const { return driver_.get(); }
    // What the update shows, for pictures of the page and tests.
    UpdateView& View() { return *this; }

Q_SIGNALS:
    void UpdateFinished(const UpdateOutcome& outcome);

private:
    void SetStatus(const QString& text) override;
    void SetProgress(int maximum, int position) override;
    void SetProgressVisible(bool visible) override;
    void SetStep(int number, int count, const QString& title) override;
    void SetTimeLeft(int seconds) override;
    void SetVersions(const QString& before, const QString& after) override;
    void Finished(const UpdateOutcome& outcome);
    // The terminal's record takes the update's end once, whether the end comes from the update or from a
    // close that stops it (whose end is reported only after the close sequence has run).
    void RecordEnd(const UpdateOutcome& outcome);

    QLabel* Label1;
    QLabel* StepText;
    QLabel* LBild;
    QProgressBar* ProgressSend;
    QLabel* TimeLeftText;
    QLabel* VersionsText;
    QLabel* RecordText; // shown when the provisioning record could not take the update's line
    std::unique_ptr<UpdateDriver> driver_;
    QString writtenVersion_;
    bool endRecorded_ = false;
};
