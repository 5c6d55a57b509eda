#pragma once

#include "gui/TWizardPage.h"
#include "core/configure/writers/StatusRowSink.h"
#include "core/configure/writers/UploadRun.h"

#include <QTimer>
#include <array>
#include <memory>

class QLabel;

namespace Ui {
class TFPage13;
}

// Wizard page 13: writes the configuration into the terminal, one status row per area, then waits for
// a KMA-RG terminal's reboot before the report.
class TFPage13 : public TWizardPage, public StatusRowSink
{
    Q_OBJECT
public:
    TFPage13(PageContext& context, QWidget* parent);
    ~TFPage13() override;
    void Enter(bool back) override;

    void SetRowText(StatusRow row, const QString& text) override;
    void MarkRow(StatusRow row, bool ok) override;
    void HideRow(StatusRow row) override;
    void ShowRowIcon(StatusRow row, bool ok) override;
    void HideRebootProgress() override;
    void StartRebootWait() override;
    void GoToReport() override;

    // One tick of the reboot wait (the timer's handler).
    void TimerRebootTimer();
    QTimer* TimerReboot() { return &timer_; }
    // Every row as the page first shows it, no reboot wait: the next terminal of a batch starts from there.
    void ResetRows();

private:
    struct Row
    {
        QLabel* caption;
        QLabel* status;
        QLabel* icon;
    };
    Row& RowOf(StatusRow row) { return rows_[static_cast<int>(row)]; }

    std::unique_ptr<Ui::TFPage13> ui;
    std::array<Row, StatusRowCount> rows_{};
    std::array<QString, StatusRowCount> firstTexts_;
    QTimer timer_;
    RebootWait RebootTicks;
};
