#pragma once

#include "TWizardPage.h"
#include "update/UpdateRun.h"

#include <memory>

class QLabel;
class QProgressBar;
class UpdateDriver;

// Wizard page 6: the firmware update. The page shows the status line LBild and the progress bar
// ProgressSend; the update itself (UpdateRun behind UpdateDriver) decides everything else. While it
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

Q_SIGNALS:
    void UpdateFinished(const UpdateOutcome& outcome);

private:
    void SetStatus(const QString& text) override;
    void SetProgress(int maximum, int position) override;
    void SetProgressVisible(bool visible) override;
    void Finished(const UpdateOutcome& outcome);

    QLabel* Label1;
    QLabel* LBild;
    QProgressBar* ProgressSend;
    std::unique_ptr<UpdateDriver> driver_;
};
