#include "upload/SaveConfigHandler.h"

#include "Clock.h"
#include "Dialogs.h"
#include "diag/Diag.h"
#include "session/Session.h"
#include "terminal/SocketError.h"
#include "terminal/TerminalUrl.h"
#include "upload/PlannedWrites.h"
#include "upload/UploadContext.h"

QString LoadingText()
{
    return QStringLiteral("Загрузка ...");
}

TDevice& SaveConfigHandler::device() const
{
    return c_.session.EnsureDevice();
}

QString SaveConfigHandler::Url(const QString& path) const
{
    return DevUrl(c_.session, path);
}

QString SaveConfigHandler::Key(const QString& path)
{
    return c_.web.GetSessionKeyFromPage(Url(path), c_.dialogs, c_.host);
}

QString SaveConfigHandler::Read(const QString& url)
{
    return c_.web.FetchPage(url);
}

QString SaveConfigHandler::SendGet(const QString& url)
{
    if (c_.dryRun) {
        c_.dryRun->Get(url);
        return QString();
    }
    return c_.web.FetchPage(url);
}

QString SaveConfigHandler::SendPost(const QString& url, const FormFields& fields)
{
    if (c_.dryRun) {
        c_.dryRun->Post(url, fields);
        return QString();
    }
    return c_.web.PostMultipartForm(url, fields);
}

void SaveConfigHandler::Pause(int ms)
{
    c_.clock.SleepMs(ms);
}

void SaveConfigHandler::SetMultipart(bool on)
{
    c_.web.SetMultipartMode(on);
}

void SaveConfigHandler::StepFailed(const QString& text, const SocketError& error, bool box)
{
    WriteLog(text);
    WriteLog(QStringLiteral("Код ошибки: ") + QString::number(error.Code()));
    if (box)
        PlainBox(text);
}

void SaveConfigHandler::PlainBox(const QString& text)
{
    c_.dialogs.Message(QStringLiteral("AutoUpdateKmaKmb"), text, DialogSink::Icon::None);
}

void SaveConfigHandler::RowText(StatusRow row, const QString& text)
{
    c_.rows.SetRowText(row, text);
}

void SaveConfigHandler::Mark(StatusRow row, bool ok)
{
    c_.rows.MarkRow(row, ok);
}

void SaveConfigHandler::Hide(StatusRow row)
{
    c_.rows.HideRow(row);
}

void SaveConfigHandler::kmb2Sequence()
{
    const TDevice& d = device();
    SetMultipart(true);
    Hide(StatusRow::Ports);
    if (!d.UseInternet)
        Hide(StatusRow::Internet);
    Hide(StatusRow::WiFi);
    Hide(StatusRow::Phones);
    Hide(StatusRow::Apply);
    Hide(StatusRow::Reboot);
    c_.rows.HideRebootProgress();
    if (d.UseInternet) {
        RowText(StatusRow::Internet, LoadingText());
        saveInternetConfig();
        Pause(500);
    }
    RowText(StatusRow::FileSharing, LoadingText());
    saveSoftConfig();
    Pause(500);
    c_.session.ConfigSaved = true;
    SetMultipart(false);
    Pause(2000);
    c_.rows.GoToReport();
}
