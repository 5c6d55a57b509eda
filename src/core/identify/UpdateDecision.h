#pragma once

#include "core/identify/IdentificationView.h"

#include <QString>

class DialogSink;
struct Session;
struct TerminalContext;

// Compares the firmware found on the terminal with the firmware the program carries and tells the
// verdict to the identification view. Each decision returns the text for VersionText. A version that is not made of
// numbers raises VersionFormatError before anything is stored or shown.
class UpdateDecision
{
public:
    explicit UpdateDecision(TerminalContext& context)
        : c_(context)
    {
    }

    // KMA-RG: the page line after the version marker; the version stands between "#" and the next blank.
    QString CheckKmaVersion(const QString& line);
    // KMA-RG:rev.B: the version cut from the page, up to four numbers.
    QString CheckKmaRevBVersion(const QString& version);
    // KMB types: records major, minor and build (one digit, a point, one digit, a point, the build);
    // no verdict is shown.
    QString CheckKmbVersion(const QString& version);

    // FPage05BtnUpdateClick: true when the wizard goes on to page 6. On KMA-RG:rev.B at 3.9 or older the
    // version-crossing question comes first; yes sets ResetToDefaults.
    static bool ConfirmUpdate(Session& session, DialogSink& dialogs);

private:
    void ShowVerdict(IdentificationView::UpdateVerdict verdict, const QString& text);

    TerminalContext& c_;
};
