#include "core/update/TelnetEnabling.h"

#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/web/HttpProtocolError.h"
#include "core/web/SocketError.h"
#include "core/web/TerminalUrl.h"
#include "core/web/WebClient.h"
#include "core/session/WizardHost.h"

#include <functional>

namespace {

const QString kUser = QStringLiteral("cgi-bin/webif/user/");
const QString kCheck = QStringLiteral("Проверьте правильность подключения");

// How one request's failures are worded. A socket error is logged with `socketLog` and goes on (the
// settings page ends instead); an HTTP error status is logged and boxed with `httpText` and ends the run.
struct RequestWords
{
    QString path;      // after "http://ADDRESS/"
    QString socketLog; // first log line of a socket error
    QString httpText;  // first log line and start of the box of an HTTP error
};

// Done means the request went through, GoOn that it failed but the next one is still tried, Stop
// that the run ends.
enum class Outcome { Done, GoOn, Stop };

// Runs one request and reports its failure to log and user. Exceptions other than the two caught
// here pass through to the caller.
Outcome Request(const std::function<void()>& request, const RequestWords& w, bool socketEnds, DialogSink& dialogs,
                WizardHost& host)
{
    try {
        request();
        return Outcome::Done;
    } catch (const SocketError& e) {
        WriteLog(w.socketLog);
        WriteLog(kCheck);
        WriteLog((socketEnds ? QStringLiteral("Код ошибки EIdSocketError: ") : QStringLiteral("Код ошибки: ")) +
                 QString::number(e.Code()));
        dialogs.ErrorBox(QStringLiteral("Страница не найдена"), QStringLiteral("Не удалось запросить страницу"));
        // The Next button is left as it is here, even when the run ends; only an HTTP error status
        // shows it again.
        return socketEnds ? Outcome::Stop : Outcome::GoOn;
    } catch (const HttpProtocolError& e) {
        WriteLog(w.httpText);
        WriteLog(kCheck);
        WriteLog(QStringLiteral("Код ошибки EIdHTTPProtocolException: ") + QString::number(e.Status()));
        dialogs.ErrorBox(QStringLiteral("Ошибка подключения"),
                         w.httpText + QStringLiteral(" \nПроверьте правильность подключения и повторите попытку"));
        host.ShowNextButton(true);
        return Outcome::Stop;
    }
}

} // namespace

QString TelnetEnabling::NetServicesScript(int fwMajor, int fwMinor)
{
    // Either number is enough: 4.2000 and 5.0 give system-netservices.sh, 4.1999 gives
    // system-web.sh.
    return fwMinor >= 2000 || fwMajor >= 5 ? QStringLiteral("system-netservices.sh") : QStringLiteral("system-web.sh");
}

TelnetEnabling::Result TelnetEnabling::EnableTelnetAndReboot(Session& session, WebClient& web, DialogSink& dialogs,
                                                             WizardHost& host, TelnetEnablingView& view)
{
    host.ShowNextButton(false);
    host.ShowBackButton(false);
    view.SetStatus(QStringLiteral("Включаем Telnet"));

    const QString settingsPath = kUser + QStringLiteral("system-settings.sh");
    QString page;
    const RequestWords settingsWords{settingsPath, QStringLiteral("Не удалось запросить страницу: ") + settingsPath,
                                     QStringLiteral("Не удалось загрузить страницу: ") + settingsPath};
    // A socket error ends the run here, because without this page there is no telling which forms
    // to post.
    if (Request([&] { page = web.FetchPage(DevUrl(session, settingsPath)); }, settingsWords, true, dialogs, host) ==
        Outcome::Stop)
        return Result::Stopped;

    // With no device known both numbers are 0, which selects system-web.sh.
    const int fwMajor = session.Device ? session.Device->FwMajor : 0;
    const int fwMinor = session.Device ? session.Device->FwMinor : 0;
    const QString netServices = kUser + NetServicesScript(fwMajor, fwMinor);

    // One body for the run: fields only ever get added to it.
    FormFields body;
    bool posted = false;
    bool rebooted = false;

    // One form of the settings page: the text that shows it is there, the fields to switch on, and
    // its three requests in the order they are sent.
    struct Form
    {
        QString marker;
        QStringList fields;
        RequestWords post, save, reboot;
    };
    const QString save = kUser + QStringLiteral("config.sh?mode=save");
    const QString reboot = kUser + QStringLiteral("reboot.sh?reboot=1");
    const QString saveHttp = QStringLiteral("Не удалось загрузить на страницу: ") + kUser + QStringLiteral("config.sh");
    const QString rebootHttp =
        QStringLiteral("Не удалось загрузить на страницу: ") + kUser + QStringLiteral("reboot.sh");
    const QString telnetForm = kUser + QStringLiteral("system-telnet.sh");
    // Table order is sending order. The two entries differ in wording as well: the socket log
    // lines of the first name save and reboot with their query, those of the second without it.
    const Form forms[] = {
        {QStringLiteral("Сетевые сервисы"),
         {QStringLiteral("submit"), QStringLiteral("lan_web"), QStringLiteral("lan_ftp"), QStringLiteral("lan_tel")},
         {netServices, QStringLiteral("Не удалось запросить на страницу: ") + netServices,
          QStringLiteral("Не удалось загрузить на страницу: ") + netServices},
         {save, QStringLiteral("Не удалось запросить страницу: ") + save, saveHttp},
         {reboot, QStringLiteral("Не удалось запросить страницу: ") + reboot, rebootHttp}},
        {QStringLiteral("Telnet"),
         {QStringLiteral("submit"), QStringLiteral("lan")},
         {telnetForm, QStringLiteral("Не удалось запросить страницу: ") + telnetForm,
          QStringLiteral("Не удалось загрузить на страницу: ") + telnetForm},
         {save, QStringLiteral("Не удалось запросить страницу: ") + kUser + QStringLiteral("config.sh"), saveHttp},
         {reboot, QStringLiteral("Не удалось запросить страницу: ") + kUser + QStringLiteral("reboot.sh"), rebootHttp}},
    };

    for (const Form& form : forms) {
        // A plain, case-sensitive search of the whole page; a page with both markers gets both
        // forms.
        if (!page.contains(form.marker))
            continue;
        // When both forms are present, the second post carries 4 + 2 = 6 appended fields, "submit"
        // among them twice.
        for (const QString& name : form.fields)
            body.append({name, QStringLiteral("1")});
        // Lives until the end of this pass of the loop, so it spans the save and reboot requests
        // as well as the post.
        const MultipartScope multipart(web);
        // Set before the request is tried: a post that fails on the socket then ends as NoReboot,
        // not NothingPosted.
        posted = true;
        if (Request([&] { web.PostMultipartForm(DevUrl(session, form.post.path), body); }, form.post, false, dialogs,
                    host) == Outcome::Stop)
            return Result::Stopped;
        if (Request([&] { web.FetchPage(DevUrl(session, form.save.path)); }, form.save, false, dialogs, host) ==
            Outcome::Stop)
            return Result::Stopped;
        // The outcome is kept because GoOn and Done part here: after a socket error the loop
        // continues, but no reboot wait is started.
        const Outcome r =
            Request([&] { web.FetchPage(DevUrl(session, form.reboot.path)); }, form.reboot, false, dialogs, host);
        if (r == Outcome::Stop)
            return Result::Stopped;
        if (r == Outcome::Done) {
            // Stays true if the next form's reboot fails on the socket. A Stop in that form still
            // returns Stopped, although the view has already been told of this reboot.
            rebooted = true;
            view.SetStatus(QStringLiteral("Перезагружаем"));
            view.RebootAccepted();
        }
    }
    if (!posted)
        return Result::NothingPosted;
    return rebooted ? Result::RebootAccepted : Result::NoReboot;
}
