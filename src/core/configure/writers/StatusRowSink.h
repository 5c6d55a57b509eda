#pragma once

#include <QString>

// The seven status rows of the upload page, top to bottom.
enum class StatusRow { Ports, Internet, FileSharing, Phones, WiFi, Apply, Reboot };

inline constexpr int StatusRowCount = 7;

// Where a writer reports its progress: the upload page shows the rows with labels and icons, kmctl
// prints them, tests record them.
class StatusRowSink
{
public:
    virtual ~StatusRowSink() = default;
    // Sets the row's status text; the status label stays as visible as it was.
    virtual void SetRowText(StatusRow row, const QString& text) = 0;
    // Hides the status text and shows the success or failure icon in its place.
    virtual void MarkRow(StatusRow row, bool ok) = 0;
    // Hides the caption and the status text (the icon stays hidden).
    virtual void HideRow(StatusRow row) = 0;
    // Shows the success or failure icon while the status text stays visible under it.
    virtual void ShowRowIcon(StatusRow row, bool ok) = 0;
    // Hides the progress bar of the reboot wait.
    virtual void HideRebootProgress() = 0;
    // The terminal accepted the reboot: "Перезагружается", progress bar shown, the one-second ticks start.
    virtual void StartRebootWait() = 0;
    // The writer is done: the wizard goes on to the completion report in the forward direction.
    virtual void GoToReport() = 0;
};

// The caption of a row as the page shows it.
QString StatusRowCaption(StatusRow row);
// The key of a row in kmctl's JSON: "Ports", "Internet", "FileSharing", "Phones", "WiFi", "Apply", "Reboot".
QString StatusRowKey(StatusRow row);
