#include "core/web/TerminalFetch.h"

#include "core/Dialogs.h"
#include "core/Texts.h"
#include "core/diag/Diag.h"
#include "core/session/FailureSink.h"
#include "core/web/HttpProtocolError.h"
#include "core/web/SocketError.h"
#include "core/session/WizardHost.h"

const QString TerminalFetch::SocketCaption = QStringLiteral("Ошибка подключения (EIdSocketError)");
const QString TerminalFetch::SocketText =
    QStringLiteral("Не удалось подключиться к устройству\nПроверьте правильность подключения и повторите попытку");
const QString TerminalFetch::HttpCaption = QStringLiteral("Ошибка подключения (EIdHTTPProtocolException)");
const QString TerminalFetch::HttpText =
    QStringLiteral("Не удалось загрзить страницу \nПроверьте правильность подключения и повторите попытку");

void WizardFailureSink::RequestFailed(const QString& caption, const QString& text)
{
    dialogs_.ErrorBox(caption, text);
    host_.ShowBackButton(true);
}

void TerminalFetch::LogSocketFailure(int code)
{
    WriteLog(QStringLiteral("Не удалось подключиться к устройству"));
    WriteLog(Texts::CheckConnection);
    WriteLog(QStringLiteral("Код ошибки: ") + QString::number(code));
}

template <typename Request>
FetchResult TerminalFetch::Run(const QString& url, const FetchPolicy& policy, Request request)
{
    FetchResult result;
    try {
        result.page = request();
        return result;
    } catch (const SocketError& e) {
        result.outcome = FetchResult::Outcome::SocketFailed;
        result.code = e.Code();
        result.error = e.Message();
    } catch (const HttpProtocolError& e) {
        result.outcome = FetchResult::Outcome::HttpFailed;
        result.code = e.Status();
        result.error = e.Message();
    }
    const bool socket = result.outcome == FetchResult::Outcome::SocketFailed;
    if (!policy.failureLog.isEmpty())
        WriteLog(policy.failureLog + QString::number(result.code));
    const FailureReport report = socket ? policy.socket : policy.http;
    if (report != FailureReport::BoxOnly) {
        if (socket) {
            LogSocketFailure(result.code);
        } else {
            WriteLog(QStringLiteral("Не удалось загрузить страницу: ") + url);
            WriteLog(Texts::CheckConnection);
            WriteLog(QStringLiteral("Код ошибки: ") + QString::number(result.code));
        }
    }
    if (report != FailureReport::LogOnly) {
        if (socket)
            failures_.RequestFailed(SocketCaption, SocketText);
        else
            failures_.RequestFailed(HttpCaption, HttpText);
    }
    return result;
}

FetchResult TerminalFetch::Get(const QString& url, const FetchPolicy& policy)
{
    return Run(url, policy, [&] { return web_.FetchPage(url); });
}

FetchResult TerminalFetch::Post(const QString& url, const FormFields& fields, const FetchPolicy& policy)
{
    return Run(url, policy, [&] { return web_.PostMultipartForm(url, fields); });
}
