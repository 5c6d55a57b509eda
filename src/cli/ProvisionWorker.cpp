#include "cli/ProvisionWorker.h"

#include "platform/AdapterNamespaces.h"
#include "platform/CurlWebClient.h"
#include "core/Dialogs.h"
#include "cli/IdentifyVerb.h"
#include "platform/NetPlatform.h"
#include "platform/ProcessRunner.h"
#include "platform/RealClock.h"
#include "platform/RecordFile.h"
#include "platform/TerminationSignals.h"
#include "cli/Verb.h"
#include "core/bench/ProvisionRun.h"
#include "core/netsetup/IprouteCommands.h"
#include "core/session/SIfcInfo.h"
#include "core/diag/PrintableText.h"
#include "core/bench/CableProbe.h"
#include "core/record/NotingWebClient.h"
#include "core/bench/TerminalPresence.h"
#include "core/session/Session.h"
#include "core/session/TerminalType.h"
#include "core/web/BudgetExceeded.h"
#include "core/identify/Page5Visit.h"
#include "core/session/SessionWizardHost.h"
#include "core/web/WebClient.h"
#include "core/configure/choices/ChoicesFile.h"
#include "core/bench/BenchEvents.h"
#include "cli/ChildProgress.h"
#include "core/KeepingDialogs.h"
#include "cli/ProgressHandOver.h"
#include "core/bench/BenchProgress.h"
#include "core/bench/BenchWords.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

namespace {

// The adapter's link as its namespace's /sys shows it, and the terminal's answer to an echo request.
class AdapterProbe : public CableProbe
{
public:
    AdapterProbe(const QString& adapter, EchoClient& echo, const QString& address)
        : adapter_(adapter)
        , echo_(echo)
        , address_(address)
    {
    }
    bool Carrier() override { return AdapterNamespaces::Carrier(adapter_); }
    qint64 CarrierChanges() override { return AdapterNamespaces::CarrierChanges(adapter_); }
    // Only a reply counts as an answer; every other result of the echo reads as no terminal.
    bool Answers(int timeoutMs) override { return echo_.Send(address_, timeoutMs) == EchoClient::Echo::Reply; }

private:
    QString adapter_;
    EchoClient& echo_;
    QString address_;
};

} // namespace

class ProvisionWorker::Presence
{
public:
    Presence(const QString& adapter, EchoClient& echo, const QString& address, std::function<bool()> stopped)
        : probe(adapter, echo, address)
        , presence(probe, ProgramClock(), std::move(stopped))
    {
    }
    AdapterProbe probe;
    TerminalPresence presence;
};

// The two streams are kept by reference and must outlive the worker. The echo client is owned
// here, and the probe in Run borrows it.
ProvisionWorker::ProvisionWorker(Settings settings, std::function<std::unique_ptr<Session>()> newSession,
                                 QTextStream& out, QTextStream& err)
    : s_(std::move(settings))
    , newSession_(std::move(newSession))
    , out_(out)
    , err_(err)
    , echo_(NetPlatform::CreateEchoClient())
{
}

ProvisionWorker::~ProvisionWorker() = default;

QStringList ProvisionWorker::Secrets(const Session& session) const
{
    // The worker's own session never holds the choices (the configure child reads them), so their
    // secrets come from the file.
    QStringList secrets = ProvisionRecord::SessionSecrets(session);
    // Read anew for each terminal, as the configure child does, so the masking follows a file
    // edited between two terminals. A key that is not in the file adds nothing.
    const ChoicesFile choices = ChoicesFile::Read(s_.choicesFile);
    for (const char* key : {"PppoePass", "PhonePass1", "PhonePass2", "WifiKey"})
        if (const auto e = choices.Find(QString::fromLatin1(key)))
            secrets << e->value;
    return secrets;
}

bool ProvisionWorker::PrepareAdapter(const Session& session)
{
    // Inside the namespace the adapter is the only way out: the terminal is its gateway, as after the
    // adapter change of the window; the namespace's resolver file names the terminal already.
    SIfcInfo adapter;
    adapter.AdapterName = s_.adapter;
    const NetCommandList commands =
        IprouteCommands().SetAddress(adapter, session.my_ip_addr, session.my_mask, session.DevAddr);
    if (ProcessRunner::RunAll(commands) != CommandResult::Ok) {
        err_ << s_.adapter << ": не удалось дать адаптеру адрес " << session.my_ip_addr << "/" << session.my_mask
             << Qt::endl;
        return false;
    }
    return true;
}

BenchSteps::VerbEnd ProvisionWorker::RunVerb(const QStringList& arguments, bool passWarnings)
{
    VerbEnd end;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // The working folder of each adapter's verbs apart: an update writes its packages there.
    auto env = QProcessEnvironment::systemEnvironment();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/AutoUpdateKmaKmb/provision-") + s_.adapter;
    QDir().mkpath(data);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    // The outcome comes back in a file of the worker's own private folder, never off the console.
    const QString outcomeFile = QDir::current().absoluteFilePath(QStringLiteral("outcome-") + arguments.value(0) +
                                                                  QStringLiteral(".json"));
    QFile::remove(outcomeFile);
    env.insert(QString::fromLatin1(Verb::OutcomeVariable), outcomeFile);
    // Its progress as it goes, in a file of the same folder made new for it.
    const QString step = arguments.value(0);
    const QString progressFile =
        QDir::current().absoluteFilePath(QStringLiteral("progress-") + step + QStringLiteral(".jsonl"));
    ChildProgress progress(step);
    if (progress.Create(progressFile))
        env.insert(QString::fromLatin1(ProgressHandOver::Variable), progressFile);
    else
        env.remove(QString::fromLatin1(ProgressHandOver::Variable));
    const auto tell = [this, &progress] {
        for (const BenchProgress& p : progress.Poll())
            if (onProgress)
                onProgress(p);
    };
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationFilePath(), arguments + s_.verbOptions + QStringList{QStringLiteral("--json")});
    if (!p.waitForStarted(10000))
        return end;
    childPid_ = p.processId();
    bool passed = false;
    QByteArray errText;
    while (p.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (signal_ && !passed) {
            // The verb restores what it began and ends by itself.
            AdapterNamespaces::Terminate(childPid_);
            passed = true;
        }
        p.waitForFinished(20);
        tell();
        errText += p.readAllStandardError();
        if (errText.size() > 1024 * 1024)
            errText = errText.right(64 * 1024);
    }
    childPid_ = 0;
    // A signal that reached this worker while its verb ended is seen before the verb's end is judged.
    QCoreApplication::processEvents();
    errText += p.readAllStandardError();
    tell();
    QFile::remove(progressFile);
    if (p.exitStatus() == QProcess::NormalExit)
        end.status = p.exitCode();
    else if (const int number = p.exitCode(); number == SIGINT || number == SIGTERM || number == SIGHUP)
        // Ended by the signal itself, before it could take it (Ctrl-C reaches the whole process group).
        end.status = 128 + number;
    QFile handed(outcomeFile);
    if (handed.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(handed.read(4 * 1024 * 1024));
        if (doc.isObject())
            end.outcome = doc.object();
    }
    handed.remove();
    // The verb's warnings (choices the type does not take, say) reach the console once per adapter; the
    // error that ended it is in the terminal's own line.
    const QString error = ProvisionRecord::MaskSecrets(end.outcome.value(QStringLiteral("Error")).toString(), secrets_);
    for (const QByteArray& raw : errText.split('\n')) {
        const QString line = ProvisionRecord::MaskSecrets(QString::fromUtf8(raw).trimmed(), secrets_);
        if (!passWarnings || line.isEmpty() || (!error.isEmpty() && line.endsWith(error)) || told_.contains(line))
            continue;
        told_.insert(line);
        err_ << s_.adapter << ": " << line << Qt::endl;
    }
    return end;
}

bool ProvisionWorker::WaitForArrival()
{
    return presence_->presence.WaitForArrival([this] { WaitingForTerminal(); });
}

bool ProvisionWorker::WaitForDeparture()
{
    return presence_->presence.WaitForDeparture();
}

BenchSteps::Identified ProvisionWorker::Identify(ProvisionRecord& rec)
{
    const auto session = newSession_();
    secrets_ = Secrets(*session);
    TerminalIdentity identity;
    CurlWebClient curl(*session);
    curl.abandon = [this] { return signal_ != 0; };
    NotingWebClient web(&curl, identity);
    // The boxes of identification are kept, not printed: the record and the console line tell the error.
    KeepingDialogs dialogs;
    SessionWizardHost host(*session);
    Page5Visit visit(*session, web, dialogs, host);
    Identification::Outcome found = Identification::Outcome::FetchFailed;
    QString identifyError;
    try {
        found = visit.Identify();
        if (visit.Result().budgetExceeded || !visit.Result().exception.isEmpty())
            identifyError = visit.Result().RecordError();
    } catch (const std::exception& e) {
        identifyError = QString::fromUtf8(e.what());
    } catch (...) {
        identifyError = QStringLiteral("identification ended early");
    }
    web.Disconnect();
    const QJsonObject facts = IdentifyVerb::Facts(*session, visit.page, visit.identification, visit.ident);
    rec.model = facts.value(QStringLiteral("Name")).toString();
    if (rec.model.isEmpty())
        rec.model = visit.page.DevText;
    rec.firmwareBefore = visit.page.VersionText;
    rec.serial = identity.serial;
    rec.serialFrom = identity.serialPage;
    rec.mac = identity.mac;
    rec.macFrom = identity.macPage;
    if (rec.mac.isEmpty()) {
        // The terminal's own hardware address as the adapter's neighbour table holds it.
        rec.mac = AdapterNamespaces::NeighbourMac(s_.adapter, session->DevAddr);
        if (!rec.mac.isEmpty())
            rec.macFrom = QStringLiteral("neighbour table");
    }
    Identified result;
    result.found = found == Identification::Outcome::VersionFound && visit.ident.ProbeErrors.isEmpty();
    result.updateOffered = visit.page.BtnUpdateEnabled;
    if (!result.found) {
        QString why = dialogs.HasError() ? dialogs.ErrorLine() : identifyError;
        if (why.isEmpty() && found == Identification::Outcome::NoVersion)
            why = QStringLiteral("no firmware version line on ") + visit.identification.InfoPath(false);
        for (const ProbeError& e : visit.ident.ProbeErrors)
            why += (why.isEmpty() ? QString() : QStringLiteral("; ")) + e.page + QStringLiteral(": ") + e.error;
        result.error = why;
    }
    return result;
}

BenchSteps::VerbEnd ProvisionWorker::Update()
{
    return RunVerb({QStringLiteral("update"), QStringLiteral("--type"), s_.type, QStringLiteral("--yes")}, false);
}

BenchSteps::VerbEnd ProvisionWorker::Configure()
{
    return RunVerb({QStringLiteral("configure"), QStringLiteral("--type"), s_.type, QStringLiteral("--choices"),
                    s_.choicesFile},
                   true);
}

void ProvisionWorker::Event(const QByteArray& line)
{
    if (s_.events)
        out_ << QString::fromUtf8(line) << Qt::endl;
}

void ProvisionWorker::StepStarted(const QString& step)
{
    pacing_ = ProgressPacing();
    const QString text = BenchWords::StepStarted(step);
    err_ << s_.adapter << ": " << text << Qt::endl;
    Event(BenchEvents::StepStarted(s_.adapter, step));
}

void ProvisionWorker::StepProgress(const BenchProgress& progress)
{
    Event(BenchEvents::Progress(s_.adapter, progress.percent, progress.secondsLeft));
    if (const std::optional<QString> line = pacing_.Take(progress, ProgramClock().NowMs()))
        err_ << s_.adapter << ": " << PrintableText::Escape(ProvisionRecord::MaskSecrets(*line, secrets_)) << Qt::endl;
}

void ProvisionWorker::WaitingForTerminal()
{
    Event(BenchEvents::Waiting(s_.adapter));
    err_ << s_.adapter << ": ждёт терминал " << first_->DevType << " по адресу " << first_->DevAddr << Qt::endl;
}

void ProvisionWorker::SameTerminal(const ProvisionRecord& rec)
{
    Event(BenchEvents::Same(s_.adapter, rec.ToLine(secrets_)));
    err_ << s_.adapter << ": тот же терминал (серийный номер "
         << (rec.serial.isEmpty() ? QStringLiteral("?") : PrintableText::Escape(rec.serial)) << ", MAC "
         << (rec.mac.isEmpty() ? QStringLiteral("?") : PrintableText::Escape(rec.mac)) << ") снова отвечает"
         << Qt::endl;
}

void ProvisionWorker::WaitingForDeparture()
{
    Event(BenchEvents::Departure(s_.adapter));
    err_ << s_.adapter << ": ждёт, когда терминал отключат" << Qt::endl;
}

bool ProvisionWorker::TerminalEnded(const ProvisionRecord& rec)
{
    const QByteArray line = rec.ToLine(secrets_);
    QString error;
    bool kept = true;
    if (!s_.recordFile.isEmpty() && !RecordFile::Append(s_.recordFile, line, &error)) {
        err_ << s_.adapter << ": запись не сохранена: " << PrintableText::Lines(error) << Qt::endl;
        kept = false;
    }
    if (s_.events) {
        Event(BenchEvents::Ended(s_.adapter, line));
        return kept;
    }
    if (s_.json) {
        if (kept) {
            out_ << QString::fromUtf8(line) << Qt::endl;
        } else {
            // The terminal's line says that the record lacks it.
            QJsonObject o = QJsonDocument::fromJson(line).object();
            o.insert(QStringLiteral("RecordError"), error);
            out_ << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << Qt::endl;
        }
        return kept;
    }
    QString text = s_.adapter + QStringLiteral(": ") + BenchWords::TerminalLine(rec, s_.type);
    if (!kept)
        text += QStringLiteral("; запись не сохранена: ") + error;
    out_ << PrintableText::Escape(ProvisionRecord::MaskSecrets(text, secrets_)) << Qt::endl;
    return kept;
}

int ProvisionWorker::Run()
{
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::Requested, [this](int number) {
        if (!signal_)
            signal_ = number;
        if (childPid_)
            AdapterNamespaces::Terminate(childPid_);
        ProgramClock().Interrupt();
    });
    first_ = newSession_();
    if (!PrepareAdapter(*first_))
        return 1;
    presence_ = std::make_unique<Presence>(s_.adapter, *echo_, first_->DevAddr, [this] { return signal_ != 0; });
    ProvisionRun run({s_.adapter, s_.type, s_.update, s_.loop, QStringLiteral(KM_VERSION_STRING)}, *this, *this);
    switch (run.Run()) {
    case ProvisionRun::End::AllProvisioned:
        return 0;
    case ProvisionRun::End::SomeFailed:
        return 1;
    case ProvisionRun::End::Stopped:
        break;
    }
    // A step interrupted by a signal that reached only its verb ends the worker as interrupted too.
    return 128 + (signal_ ? signal_ : SIGINT);
}
