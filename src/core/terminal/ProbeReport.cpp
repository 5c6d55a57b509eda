/*
 * Reports a failed request in a fixed order: log lines if wanted, then an error box, then the Back
 * button. The socket and HTTP variants differ in their texts and in the code they log.
 */
#include "terminal/ProbeReport.h"
#include "Texts.h"

#include "Dialogs.h"
#include "diag/Diag.h"
#include "terminal/HttpProtocolError.h"
#include "terminal/SocketError.h"
#include "terminal/WizardHost.h"

void ProbeReport::LogSocketError(const SocketError& error)
{
    WriteLog(QStringLiteral("Не удалось подключиться к устройству"));
    WriteLog(Texts::CheckConnection);
    // The code goes only to the log; the box shows the same text for every socket error.
    WriteLog(QStringLiteral("Код ошибки: ") + QString::number(error.Code()));
}

void ProbeReport::LogHttpError(const QString& url, const HttpProtocolError& error)
{
    WriteLog(QStringLiteral("Не удалось загрузить страницу: ") + url);
    WriteLog(Texts::CheckConnection);
    WriteLog(QStringLiteral("Код ошибки: ") + QString::number(error.Status()));
}

void ProbeReport::SocketDialog(DialogSink& dialogs)
{
    dialogs.ErrorBox(QStringLiteral("Ошибка подключения (EIdSocketError)"),
                     QStringLiteral("Не удалось подключиться к устройству\nПроверьте правильность подключения и "
                                    "повторите попытку"));
}

void ProbeReport::HttpDialog(DialogSink& dialogs)
{
    dialogs.ErrorBox(QStringLiteral("Ошибка подключения (EIdHTTPProtocolException)"),
                     QStringLiteral("Не удалось загрзить страницу \nПроверьте правильность подключения и повторите "
                                    "попытку"));
}

// The log is written before the box opens, so the cause is already on record while the box is
// shown.
void ProbeReport::Socket(DialogSink& dialogs, WizardHost& host, const SocketError& error, bool logLines)
{
    if (logLines)
        LogSocketError(error);
    SocketDialog(dialogs);
    host.ShowBackButton(true);
}

// `url` is used only for the log: with `logLines` false the failed address is not reported here,
// as the box does not name it.
void ProbeReport::Http(DialogSink& dialogs, WizardHost& host, const QString& url, const HttpProtocolError& error,
                       bool logLines)
{
    if (logLines)
        LogHttpError(url, error);
    HttpDialog(dialogs);
    host.ShowBackButton(true);
}
