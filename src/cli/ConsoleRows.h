#pragma once

#include "core/configure/writers/StatusRowSink.h"

#include <QJsonObject>
#include <QTextStream>
#include <array>

// kmctl's status rows, as the wizard would draw them: each row is printed as "caption: state" once it has
// ended and the writer has moved on to another row (a row can be marked more than once, as the WiFi row
// is), the rest at the end. The state is "hidden", "ok", "failed" or the text the row was left with. A row
// shows only its last icon: kmctl decides what happened from the writer's steps (UploadSteps), and keeps
// the rows for diagnosis.
class ConsoleRows : public StatusRowSink
{
public:
    // `out` null: nothing is printed as it goes (the JSON output prints everything at the end).
    explicit ConsoleRows(QTextStream* out)
        : out_(out)
    {
    }

    void SetRowText(StatusRow row, const QString& text) override;
    void MarkRow(StatusRow row, bool ok) override;
    void HideRow(StatusRow row) override;
    void ShowRowIcon(StatusRow row, bool ok) override;
    void HideRebootProgress() override {}
    void StartRebootWait() override;
    void GoToReport() override { movedOn = true; }

    // The row as the JSON names it ("ok", "failed", "hidden" or its text) and as a person reads it.
    QString State(StatusRow row) const;
    QString Shown(StatusRow row) const;
    QJsonObject Json() const;

    bool rebootWaitStarted = false;
    bool movedOn = false;

private:
    enum class End { None, Ok, Failed, Hidden };
    struct Row
    {
        QString text;
        End end = End::None;
        bool printed = false;
    };
    // A row is touched: the rows that ended before it are done.
    void Touch(StatusRow row);
    void Print(int index);

    QTextStream* out_;
    std::array<Row, StatusRowCount> rows_{};
};
