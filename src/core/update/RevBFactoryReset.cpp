#include "core/update/RevBFactoryReset.h"

#include "core/Dialogs.h"
#include "core/Texts.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/FailureSink.h"
#include "core/web/HttpProtocolError.h"
#include "core/web/SocketError.h"
#include "core/web/TerminalUrl.h"
#include "core/web/WebClient.h"

#include <QFile>

namespace {

// The key page's failure: its box, as every failed key fetch shows it.
class BoxFailures : public FailureSink
{
public:
    explicit BoxFailures(DialogSink& dialogs)
        : dialogs_(dialogs)
    {
    }
    void RequestFailed(const QString& caption, const QString& text) override { dialogs_.ErrorBox(caption, text); }

private:
    DialogSink& dialogs_;
};

void Failed(DialogSink& dialogs, int code)
{
    WriteLog(QStringLiteral("Не удалось сбросить устройство в дефолт"));
    WriteLog(QStringLiteral("Код ошибки: ") + QString::number(code));
    dialogs.Message(Texts::ProgramName, QStringLiteral("Не удалось сбросить в дефолт"), DialogSink::Icon::None);
}

} // namespace

bool ResetRevBToDefaults(Session& session, WebClient& web, DialogSink& dialogs)
{
    QStringList response;
    BoxFailures failures(dialogs);
    const QString key = web.GetSessionKeyFromPage(DevUrl(session, QStringLiteral("defaultsettings.html")), failures);
    const QString url = DevUrl(session, QStringLiteral("restoreinfo.cgi?")) + QStringLiteral("sessionKey=") + key;
    WriteLog(url);
    bool ok = false;
    try {
        response << web.FetchPage(url);
        WriteLog(QStringLiteral("Устройство сброшено в дефолт"));
        ok = true;
    } catch (const SocketError& e) {
        Failed(dialogs, e.Code());
    } catch (const HttpProtocolError& e) {
        // A refusal inside a timer tick must not escape into the event loop: told like a broken connection.
        Failed(dialogs, e.Status());
    }
    // The dump is kept only while logging is on.
    if (Diag().LogEnabled) {
        QFile dump(DiagPath(QStringLiteral("KmaRevBResetDefault.txt")));
        if (dump.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (const QString& page : response)
                dump.write(page.toUtf8() + "\r\n");
    }
    return ok;
}
