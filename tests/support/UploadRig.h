#pragma once

#include "FakeWebClient.h"
#include "ManualClock.h"
#include "RecordingDialogs.h"
#include "WriterRequests.h"
#include "core/session/Session.h"
#include "core/web/HttpProtocolError.h"
#include "core/session/SessionWizardHost.h"
#include "core/web/SocketError.h"
#include "core/web/WebClient.h"
#include "core/configure/writers/StatusRowSink.h"
#include "core/configure/writers/UploadContext.h"

#include <QMap>
#include <functional>
#include <QStringList>
#include <map>
#include <ostream>

// A terminal's web server as the writers see it: every key page carries the key "12345678", the
// PPPoE page names its parameters with the suffix "1", every write is accepted.
class UploadWeb : public FakeWebClient
{
public:
    static inline const QString KeyPage = QStringLiteral("<input type='hidden' value='12345678' name='sessionKey'>\n");
    UploadWeb()
    {
        fallback = KeyPage;
        Page(QStringLiteral("/pppoeusr.cmd"), QStringLiteral("<input name='pppUsername_1' value=''>\n"));
    }
};

// The rows as the page would show them: text, visibility, icon.
class RowRecorder : public StatusRowSink
{
public:
    struct Row
    {
        QString text;
        bool hidden = false;
        int icon = -1; // -1 none, 0 failure, 1 success
        bool textVisible = true;
    };
    void SetRowText(StatusRow row, const QString& text) override { rows[row].text = text; }
    void MarkRow(StatusRow row, bool ok) override
    {
        rows[row].icon = ok ? 1 : 0;
        rows[row].textVisible = false;
    }
    void HideRow(StatusRow row) override { rows[row].hidden = true; }
    void ShowRowIcon(StatusRow row, bool ok) override { rows[row].icon = ok ? 1 : 0; }
    void HideRebootProgress() override { ++progressHidden; }
    void StartRebootWait() override { ++rebootWaits; }
    void GoToReport() override { ++reports; }

    // "hidden", "ok", "failed" or the text left.
    QString State(StatusRow row) const
    {
        const auto it = rows.find(row);
        if (it == rows.end())
            return QString();
        if (it->second.hidden)
            return QStringLiteral("hidden");
        if (it->second.icon >= 0)
            return it->second.icon ? QStringLiteral("ok") : QStringLiteral("failed");
        return it->second.text;
    }

    std::map<StatusRow, Row> rows;
    int progressHidden = 0;
    int rebootWaits = 0;
    int reports = 0;
};

// A session of one type with a full set of choices and every area allowed.
struct UploadRig
{
    explicit UploadRig(const QString& type, int kmbMajor = 2, int kmbMinor = 4)
    {
        WriterRequests::FillFullChoices(session, type, kmbMajor, kmbMinor);
        session.DevAddr = QStringLiteral("192.168.1.1");
        dialogs.answer = false;
    }
    TDevice& device() { return *session.Device; }

    Session session;
    UploadWeb web;
    RecordingDialogs dialogs;
    SessionWizardHost host{session};
    RowRecorder rows;
    ManualClock clock;
    UploadContext context{session, web, dialogs, host, rows, clock};
};
