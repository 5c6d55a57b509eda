#include "core/configure/writers/SaveConfigHandler.h"

#include "core/Texts.h"
#include "core/session/FailureSink.h"

#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/web/SocketError.h"
#include "core/web/TerminalUrl.h"
#include "core/configure/writers/PlannedWrites.h"
#include "core/configure/writers/UploadContext.h"

#include <utility>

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

namespace {

// "METHOD /path": the request as a step names it, without the query (it carries the user's secrets).
QString RequestText(const QString& method, const QString& url)
{
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    const qsizetype slash = url.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
    QString target = slash < 0 ? QStringLiteral("/") : url.mid(slash);
    const qsizetype query = target.indexOf(QLatin1Char('?'));
    if (query >= 0)
        target.truncate(query);
    return method + QLatin1Char(' ') + target;
}

// A usable session key holds a run of at least eight decimal digits.
bool UsableKey(const QString& key)
{
    int run = 0;
    for (const QChar c : key) {
        run = c >= u'0' && c <= u'9' ? run + 1 : 0;
        if (run >= 8)
            return true;
    }
    return false;
}

// A write that was not sent because its session key could not be read. A SocketError, so that each step
// reports it exactly as it reports a broken connection.
class SessionKeyMissing : public SocketError
{
public:
    explicit SessionKeyMissing(const QString& text)
        : SocketError(0, text)
    {
    }
};

} // namespace

void SaveConfigHandler::CheckStop() const
{
    if (c_.clock.Interrupted())
        throw OperationCancelled();
}

QString SaveConfigHandler::Key(const QString& path)
{
    CheckStop();
    WizardFailureSink failures(c_.dialogs, c_.host);
    const QString key = c_.web.GetSessionKeyFromPage(Url(path), failures);
    keyMissing_ = UsableKey(key) ? QString() : QLatin1Char('/') + path;
    return key;
}

QString SaveConfigHandler::Read(const QString& url)
{
    CheckStop();
    return c_.web.FetchPage(url);
}

namespace {

// Sends one write and records its outcome: done, or failed with the failure's text (the failure goes on
// to the step, which reports it as before).
template <typename Send> QString Recorded(UploadSteps& steps, StatusRow area, const QString& request, Send send)
{
    QString page;
    try {
        page = send();
    } catch (const OperationCancelled&) {
        throw;
    } catch (const ProgramError& e) {
        steps.Failed(area, request, e.Message());
        throw;
    } catch (const std::exception& e) {
        steps.Failed(area, request, QString::fromUtf8(e.what()));
        throw;
    }
    steps.Done(area, request);
    return page;
}

} // namespace

QString SaveConfigHandler::SendGet(StatusRow area, const QString& url)
{
    CheckStop();
    const QString request = RequestText(QStringLiteral("GET"), url);
    if (!keyMissing_.isEmpty())
        NotSentWithoutKey(area, request);
    if (c_.dryRun) {
        c_.dryRun->Get(url);
        c_.steps.Planned(area, request);
        return QString();
    }
    return Recorded(c_.steps, area, request, [&] { return c_.web.FetchPage(url); });
}

QString SaveConfigHandler::SendPost(StatusRow area, const QString& url, const FormFields& fields)
{
    CheckStop();
    const QString request = RequestText(QStringLiteral("POST"), url);
    if (!keyMissing_.isEmpty())
        NotSentWithoutKey(area, request);
    if (c_.dryRun) {
        c_.dryRun->Post(url, fields);
        c_.steps.Planned(area, request);
        return QString();
    }
    return Recorded(c_.steps, area, request, [&] { return c_.web.PostMultipartForm(url, fields); });
}

void SaveConfigHandler::NotSentWithoutKey(StatusRow area, const QString& request)
{
    const QString reason = QStringLiteral("ключ сессии со страницы %1 не получен, запрос не отправлен")
                               .arg(std::exchange(keyMissing_, QString()));
    c_.steps.Failed(area, request, reason);
    if (!hidden_[static_cast<int>(area)])
        Mark(area, false);
    throw SessionKeyMissing(reason);
}

bool SaveConfigHandler::Begin(StatusRow area)
{
    if (c_.leftOut[static_cast<int>(area)]) {
        SkipArea(area, UploadSteps::LeftOutReason);
        RowText(area, QStringLiteral("Пропущено: не задано"));
        return false;
    }
    RowText(area, LoadingText());
    return true;
}

void SaveConfigHandler::SkipArea(StatusRow area, const QString& reason)
{
    c_.steps.Skipped(area, reason);
}

void SaveConfigHandler::StepFailedUnsent(StatusRow area, const QString& request, const QString& reason)
{
    c_.steps.Failed(area, request, reason);
}

void SaveConfigHandler::ConfigTaken()
{
    if (!c_.dryRun && c_.steps.AnyAreaWritten())
        c_.session.ConfigSaved = true;
}

void SaveConfigHandler::Pause(int ms)
{
    c_.clock.SleepMs(ms);
}

void SaveConfigHandler::SetMultipart(bool on)
{
    // A scope, so a writer left by an exception cannot leave the client in multipart mode.
    if (on)
        multipart_.emplace(c_.web);
    else
        multipart_.reset();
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
    c_.dialogs.Message(Texts::ProgramName, text, DialogSink::Icon::None);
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
    hidden_[static_cast<int>(row)] = true;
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
    if (!d.UseInternet)
        SkipArea(StatusRow::Internet, UploadSteps::NotAllowedReason);
    else if (Begin(StatusRow::Internet)) {
        saveInternetConfig();
        Pause(500);
    }
    if (Begin(StatusRow::FileSharing)) {
        saveSoftConfig();
        Pause(500);
    }
    FinishSequence();
}

void SaveConfigHandler::FinishSequence()
{
    CheckStop();
    ConfigTaken();
    SetMultipart(false);
    Pause(2000);
    c_.rows.GoToReport();
}
