#pragma once

#include <QString>

class DialogSink;
class HttpProtocolError;
class SocketError;
class WizardHost;

// The probe-style report of a failed fetch (identification, session keys, permission probes): the log
// lines, then an error box, then the wizard's Back button is shown.
class ProbeReport
{
public:
    // "Не удалось подключиться к устройству", "Проверьте правильность подключения", "Код ошибки: N".
    static void LogSocketError(const SocketError& error);
    // "Не удалось загрузить страницу: URL", "Проверьте правильность подключения", "Код ошибки: STATUS".
    static void LogHttpError(const QString& url, const HttpProtocolError& error);
    static void SocketDialog(DialogSink& dialogs);
    static void HttpDialog(DialogSink& dialogs);

    // Log lines (when `logLines`), dialog, Back shown.
    static void Socket(DialogSink& dialogs, WizardHost& host, const SocketError& error, bool logLines = true);
    static void Http(DialogSink& dialogs, WizardHost& host, const QString& url, const HttpProtocolError& error,
                     bool logLines = true);
};
