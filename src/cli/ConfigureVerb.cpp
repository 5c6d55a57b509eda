#include "ConfigureVerb.h"

#include "ConsoleRows.h"
#include "CurlWebClient.h"
#include "RealClock.h"
#include "VerbOptions.h"
#include "session/Session.h"
#include "terminal/Page5Visit.h"
#include "terminal/SessionWizardHost.h"
#include "upload/PlannedWrites.h"
#include "upload/QueryText.h"
#include "upload/UploadContext.h"
#include "upload/UploadRun.h"
#include "wizard/ChoicesFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>

namespace {

// A dry run sends nothing to wait for: its pauses pass at once.
class NoWaitClock : public Clock
{
public:
    qint64 NowMs() const override { return now_; }
    void SleepMs(int ms) override { now_ += ms; }

private:
    qint64 now_ = 0;
};

// Adds up the pauses the writer asks for, so the report can tell them from the time the writing took.
class CountingClock : public Clock
{
public:
    explicit CountingClock(Clock& inner)
        : inner_(inner)
    {
    }
    qint64 NowMs() const override { return inner_.NowMs(); }
    void SleepMs(int ms) override
    {
        pausedMs += ms;
        inner_.SleepMs(ms);
    }
    void Interrupt() override
    {
        Clock::Interrupt();
        inner_.Interrupt();
    }
    qint64 pausedMs = 0;

private:
    Clock& inner_;
};

QJsonArray WritesJson(const PlannedWrites& planned)
{
    QJsonArray writes;
    for (const auto& w : planned.Writes()) {
        QJsonArray fields;
        PlannedWrites one;
        one.Post(w.url, w.fields);
        const QStringList lines = one.Lines();
        for (qsizetype i = 1; i < lines.size(); ++i)
            fields.append(lines.at(i).trimmed());
        writes.append(QJsonObject{{QStringLiteral("method"), w.method},
                                  {QStringLiteral("url"), QueryText::MaskSecrets(w.url, QStringLiteral("***"))},
                                  {QStringLiteral("fields"), fields}});
    }
    return writes;
}

} // namespace

QList<QCommandLineOption> ConfigureVerb::Options() const
{
    return VerbOptions::Terminal() +
           QList<QCommandLineOption>{
               VerbOptions::Adapter(),
               {QStringLiteral("choices"), QStringLiteral("The choices file (Key=Value lines, see the README)."),
                QStringLiteral("FILE")},
               {QStringLiteral("dry-run"), QStringLiteral("Send only the reads; print the writes that would be sent.")}};
}

int ConfigureVerb::Run(CliContext& c)
{
    Session& session = c.session;
    if (session.DevType.isEmpty() || !c.parser.isSet(QStringLiteral("choices"))) {
        c.err << "kmctl configure: --type and --choices are required" << Qt::endl;
        return 2;
    }
    const ChoicesFile choices = ChoicesFile::Read(c.parser.value(QStringLiteral("choices")));
    if (!choices.Ok()) {
        for (const ChoicesProblem& p : choices.Errors())
            c.err << p.Text() << Qt::endl;
        return 2;
    }
    const bool dryRun = c.parser.isSet(QStringLiteral("dry-run"));

    // Page 5 as the configuration road enters it.
    SessionWizardHost host(session);
    CurlWebClient web(session);
    Page5Visit visit(session, web, c.dialogs, host);
    visit.Identify();
    if (!visit.Identified()) {
        c.err << "kmctl configure: the terminal was not identified" << Qt::endl;
        web.Disconnect();
        return 1;
    }
    const ChoicesFile::Outcome applied = choices.ApplyTo(*session.Device, session.DevType);
    for (const ChoicesProblem& p : applied.warnings)
        c.err << p.Text() << Qt::endl;
    if (!applied.Ok()) {
        for (const ChoicesProblem& p : applied.errors)
            c.err << p.Text() << Qt::endl;
        web.Disconnect();
        return 2;
    }

    ConsoleRows rows(c.json || dryRun ? nullptr : &c.out);
    NoWaitClock noWait;
    Clock& realClock = dryRun ? static_cast<Clock&>(noWait) : static_cast<Clock&>(ProgramClock());
    CountingClock clock(realClock);
    PlannedWrites planned;
    UploadContext upload{session, web, c.dialogs, host, rows, clock, dryRun ? &planned : nullptr};
    QString writer;
    bool stopped = false;
    try {
        writer = UploadRun::Run(upload);
    } catch (const std::exception& e) {
        // The sequence ends where it stood; the rows stay as they were left.
        c.err << "kmctl configure: " << QString::fromUtf8(e.what()) << Qt::endl;
        stopped = true;
    }
    if (rows.rebootWaitStarted && !dryRun && !stopped) {
        RebootWait wait;
        // Each tick ends on its own deadline from the start: the wait lasts its ticks, not its ticks plus
        // every tick's own delay.
        const qint64 start = realClock.NowMs();
        qint64 ticks = 0;
        do {
            ++ticks;
            realClock.SleepMs(int(qMax<qint64>(0, start + ticks * 1000 - realClock.NowMs())));
        } while (!wait.Tick());
        clock.pausedMs += ticks * 1000;
        rows.MarkRow(StatusRow::Reboot, true);
    }
    web.Disconnect();

    if (dryRun) {
        if (c.json) {
            c.out << QJsonDocument(QJsonObject{{QStringLiteral("Writer"), writer},
                                               {QStringLiteral("DryRun"), true},
                                               {QStringLiteral("Writes"), WritesJson(planned)}})
                         .toJson(QJsonDocument::Compact)
                  << Qt::endl;
        } else {
            for (const QString& line : planned.Lines())
                c.out << line << "\n";
            c.out.flush();
        }
        return writer.isEmpty() || stopped ? 1 : 0;
    }
    if (c.json) {
        c.out << QJsonDocument(QJsonObject{{QStringLiteral("Writer"), writer},
                                           {QStringLiteral("ConfigSaved"), session.ConfigSaved},
                                           {QStringLiteral("Rows"), rows.Json()},
                                           {QStringLiteral("PausedMs"), clock.pausedMs}})
                     .toJson(QJsonDocument::Compact)
              << Qt::endl;
    } else {
        rows.Flush();
        c.out << "ConfigSaved: " << (session.ConfigSaved ? "yes" : "no") << Qt::endl;
    }
    return !writer.isEmpty() && !stopped && rows.AllShownOk() ? 0 : 1;
}
