#include "cli/UpdateVerb.h"

#include "cli/ConsoleUpdateView.h"
#include "platform/CurlWebClient.h"
#include "core/Dialogs.h"
#include "platform/NetPlatform.h"
#include "platform/RealClock.h"
#include "platform/TerminationSignals.h"
#include "platform/UpdateDriver.h"
#include "cli/VerbOptions.h"
#include "core/diag/PrintableText.h"
#include "core/session/Pages.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"
#include "core/session/TerminalType.h"
#include "core/identify/Identification.h"
#include "core/identify/Page5Visit.h"
#include "core/session/SessionWizardHost.h"
#include "core/identify/UpdateDecision.h"
#include "cli/ProgressUpdateView.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <unistd.h>

namespace {

// The console's boxes, the last error kept for the report. The crossing question is asked on a terminal
// when --yes is not given; elsewhere it is refused and the refusal noted, so the run can say why.
class UpdateDialogs : public DialogSink
{
public:
    UpdateDialogs(DialogSink& console, QTextStream& err, bool yes)
        : console_(console)
        , err_(err)
        , yes_(yes)
    {
    }
    void Message(const QString& caption, const QString& text, Icon icon) override
    {
        if (icon == Icon::Error)
            error = caption + QStringLiteral(": ") + text;
        console_.Message(caption, text, icon);
    }
    bool Question(const QString& caption, const QString& text, bool okCancel) override
    {
        if (yes_)
            return console_.Question(caption, text, okCancel);
        if (!isatty(fileno(stdin))) {
            console_.Question(caption, text, okCancel);
            unanswered = true;
            return false;
        }
        err_ << Verb::TerminalText(caption) << ": " << PrintableText::Lines(text) << " [y/N] " << Qt::flush;
        char line[64] = {};
        if (!fgets(line, sizeof line, stdin))
            return false;
        return line[0] == 'y' || line[0] == 'Y';
    }
    QString error;
    bool unanswered = false; // a question was refused only because nobody could answer it

private:
    DialogSink& console_;
    QTextStream& err_;
    bool yes_;
};

// The report for a person: the JSON's facts in sentences, its English result word in Russian.
void PrintLines(QTextStream& out, const QJsonObject& report)
{
    const auto value = [&report](const char* key) {
        return Verb::TerminalText(report.value(QLatin1String(key)).toString());
    };
    const QString result = report.value(QStringLiteral("Result")).toString();
    out << "Тип терминала: " << value("DevType") << Qt::endl;
    if (!value("FwBefore").isEmpty())
        out << "Версия прошивки до обновления: " << value("FwBefore") << Qt::endl;
    if (!value("FwAfter").isEmpty())
        out << "Версия прошивки после обновления: " << value("FwAfter") << Qt::endl;
    const QString said = result == QLatin1String("updated") ? QStringLiteral("прошивка обновлена")
                         : result == QLatin1String("not needed") ? QStringLiteral("обновление не требуется")
                         : result == QLatin1String("not supported") ? QStringLiteral("обновление не поддерживается")
                                                                    : QStringLiteral("обновить не удалось");
    out << "Итог: " << said << Qt::endl;
    if (!value("Error").isEmpty())
        out << "Причина: " << value("Error") << Qt::endl;
}

} // namespace

QList<QCommandLineOption> UpdateVerb::Options() const
{
    return VerbOptions::Terminal() + QList<QCommandLineOption>{VerbOptions::Adapter(), VerbOptions::Yes()};
}

int UpdateVerb::Run(CliContext& c)
{
    Session& session = c.session;
    if (session.DevType.isEmpty()) {
        c.err << "kmctl update: нужен параметр --type" << Qt::endl;
        return ExitStatus::Refused;
    }
    QJsonObject report{{QStringLiteral("DevType"), session.DevType}, {QStringLiteral("FwBefore"), QString()},
                       {QStringLiteral("FwAfter"), QString()},       {QStringLiteral("Stages"), QJsonArray()},
                       {QStringLiteral("Result"), QString()},        {QStringLiteral("Error"), QString()}};
    const auto finish = [&](const QString& result, const QString& error, int status) {
        report[QStringLiteral("Result")] = result;
        report[QStringLiteral("Error")] = error;
        HandOver(report);
        if (c.json)
            c.out << QJsonDocument(report).toJson(QJsonDocument::Compact) << Qt::endl;
        else
            PrintLines(c.out, report);
        return status;
    };
    if (!IsUpdateType(session.DevType))
        return finish(QStringLiteral("not supported"),
                      QStringLiteral("Обновление ПО устройств данного типа не поддерживается"), ExitStatus::Failed);

    // Update mode: the start page's button, then page 5.
    session.UpdateMode = true;
    SessionWizardHost host(session);
    CurlWebClient web(session);
    if (c.guard)
        web.abandon = [guard = c.guard] { return guard->EndRequested(); };
    UpdateDialogs dialogs(c.dialogs, c.err, c.parser.isSet(QStringLiteral("yes")));
    Page5Visit visit(session, web, dialogs, host);

    const bool found = visit.Identify() == Identification::Outcome::VersionFound;
    const QString before = visit.page.VersionText;
    report[QStringLiteral("FwBefore")] = before;
    if (!found)
        return finish(QStringLiteral("failed"), dialogs.error, ExitStatus::Failed);
    if (!visit.page.BtnUpdateEnabled)
        return finish(QStringLiteral("not needed"), QString(), ExitStatus::NothingToDo);
    if (!UpdateDecision::ConfirmUpdate(session, dialogs)) {
        return finish(QStringLiteral("failed"),
                      dialogs.unanswered ? QStringLiteral("обновление сбрасывает настройки терминала; "
                                                          "чтобы согласиться, запустите с --yes")
                                         : QStringLiteral("обновление не подтверждено"),
                      ExitStatus::Failed);
    }

    // Page 6.
    host.EnterPage(Pages::Update);
    NetPlatform::RefreshMyIp(session);
    ConsoleUpdateView view(c.err, isatty(fileno(stderr)));
    ProgressUpdateView handedOver(view);
    UpdateDriver driver(session, web, dialogs, host, handedOver, ProgramClock());
    QEventLoop loop;
    QObject::connect(&driver, &UpdateDriver::Finished, &loop, &QEventLoop::quit);
    int signal = 0;
    std::unique_ptr<TerminationSignals> signals;
    if (c.guard) {
        c.guard->BeginOperation([&driver] { driver.Stop(); });
    } else {
        signals = std::make_unique<TerminationSignals>();
        QObject::connect(signals.get(), &TerminationSignals::Requested, &driver, [&](int number) {
            signal = number;
            driver.Stop();
        });
    }
    driver.Run().SetVersionBefore(before);
    driver.Start();
    if (!driver.Run().Ended())
        loop.exec();
    if (c.guard)
        c.guard->EndOperation();

    report[QStringLiteral("Stages")] = QJsonArray::fromStringList(driver.Run().Stages());
    const UpdateOutcome outcome = driver.Run().Outcome();
    if (outcome.result == UpdateOutcome::Result::Stopped) {
        const int number = c.guard ? c.guard->EndSignal() : signal;
        finish(QStringLiteral("failed"), QStringLiteral("остановлено сигналом %1").arg(number), 1);
        return number ? ExitStatus::Interrupted : ExitStatus::Failed;
    }
    if (outcome.result != UpdateOutcome::Result::Updated)
        return finish(QStringLiteral("failed"),
                      outcome.text.isEmpty()      ? dialogs.error
                      : outcome.caption.isEmpty() ? outcome.text
                                                  : outcome.caption + QStringLiteral(": ") + outcome.text,
                      ExitStatus::Failed);

    // The terminal has rebooted: what it runs now is read back as page 5 would read it.
    const bool foundAfter = visit.Identify() == Identification::Outcome::VersionFound;
    const QString after = visit.page.VersionText;
    report[QStringLiteral("FwAfter")] = after;
    web.Disconnect();
    if (!foundAfter)
        return finish(QStringLiteral("failed"), dialogs.error, ExitStatus::Failed);
    if (visit.page.BtnUpdateEnabled && after == before)
        return finish(QStringLiteral("failed"), QStringLiteral("терминал работает на прежней прошивке"),
                      ExitStatus::Failed);
    return finish(QStringLiteral("updated"), QString(), ExitStatus::Done);
}
