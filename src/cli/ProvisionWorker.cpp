#include "ProvisionWorker.h"

#include "AdapterNamespaces.h"
#include "CurlWebClient.h"
#include "Dialogs.h"
#include "IdentifyVerb.h"
#include "NetPlatform.h"
#include "ProcessRunner.h"
#include "RealClock.h"
#include "RecordFile.h"
#include "TerminationSignals.h"
#include "diag/PrintableText.h"
#include "provision/CableProbe.h"
#include "provision/NotingWebClient.h"
#include "provision/TerminalPresence.h"
#include "session/Session.h"
#include "session/TerminalType.h"
#include "terminal/BudgetExceeded.h"
#include "terminal/Page5Visit.h"
#include "terminal/SessionWizardHost.h"
#include "terminal/WebClient.h"
#include "wizard/ChoicesFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QUrl>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtAlgorithms>

namespace {

// The boxes of identification are kept, not printed: the record and the console line tell the error.
class KeptDialogs : public DialogSink
{
public:
    void Message(const QString& caption, const QString& text, Icon icon) override
    {
        if (icon == Icon::Error)
            error = caption + QStringLiteral(": ") + text;
    }
    bool Question(const QString&, const QString&, bool) override { return false; }
    QString error;
};

int PrefixLength(const QString& mask)
{
    int bits = 0;
    for (const QString& part : mask.split(QLatin1Char('.')))
        bits += qPopulationCount(quint32(part.toUInt() & 0xff));
    return bits;
}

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
    bool Answers(int timeoutMs) override { return echo_.Send(address_, timeoutMs) == EchoClient::Echo::Reply; }

private:
    QString adapter_;
    EchoClient& echo_;
    QString address_;
};

QString Seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

} // namespace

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
    const QString address = session.my_ip_addr + QLatin1Char('/') + QString::number(PrefixLength(session.my_mask));
    const NetCommandList commands = {
        {QStringLiteral("ip"), {QStringLiteral("address"), QStringLiteral("flush"), QStringLiteral("dev"), s_.adapter}},
        {QStringLiteral("ip"), {QStringLiteral("address"), QStringLiteral("add"), address, QStringLiteral("dev"), s_.adapter}},
        {QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), s_.adapter, QStringLiteral("up")}},
        {QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("default"),
                                QStringLiteral("via"), session.DevAddr, QStringLiteral("dev"), s_.adapter}},
    };
    if (ProcessRunner::RunAll(commands) != CommandResult::Ok) {
        err_ << s_.adapter << ": не удалось дать адаптеру адрес " << address << Qt::endl;
        return false;
    }
    return true;
}

int ProvisionWorker::RunVerb(const QStringList& arguments, QJsonObject& json, QString& lastError, bool passWarnings)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // The working folder of each adapter's verbs apart: an update writes its packages there.
    auto env = QProcessEnvironment::systemEnvironment();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/AutoUpdateKmaKmb/provision-") + s_.adapter;
    QDir().mkpath(data);
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), arguments + s_.verbOptions + QStringList{QStringLiteral("--json")});
    if (!p.waitForStarted(10000)) {
        lastError = QStringLiteral("kmctl %1 did not start").arg(arguments.value(0));
        return -1;
    }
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
        errText += p.readAllStandardError();
        if (errText.size() > 1024 * 1024)
            errText = errText.right(64 * 1024);
    }
    childPid_ = 0;
    errText += p.readAllStandardError();
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            json = doc.object();
    }
    const QList<QByteArray> lines = errText.trimmed().split('\n');
    lastError = QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
    const int status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The verb's warnings (choices the type does not take, say) reach the console once per adapter;
    // the error that ended it is in the terminal's own line.
    for (qsizetype i = 0; passWarnings && i < lines.size(); ++i) {
        const QString line = ProvisionRecord::MaskSecrets(QString::fromUtf8(lines[i]).trimmed(), secrets_);
        if (line.isEmpty() || (status != 0 && i == lines.size() - 1) || told_.contains(line))
            continue;
        told_.insert(line);
        err_ << s_.adapter << ": " << line << Qt::endl;
    }
    return status;
}

void ProvisionWorker::TakeConfigure(const QJsonObject& json, ProvisionRecord& record)
{
    // Counted per step by configure itself, not read off the rows the wizard would draw.
    const QJsonObject areas = json.value(QStringLiteral("Areas")).toObject();
    record.rows = QJsonObject();
    for (auto it = areas.begin(); it != areas.end(); ++it)
        record.rows.insert(it.key(), it.value().toObject().value(QStringLiteral("Outcome")));
    record.writes = json.value(QStringLiteral("Steps")).toArray();
    record.configSaved = json.value(QStringLiteral("ConfigSaved")).toBool();
    record.waitedMs += qint64(json.value(QStringLiteral("PausedMs")).toDouble());
}

bool ProvisionWorker::ProvisionOne(ProvisionRecord& rec)
{
    const auto session = newSession_();
    secrets_ = Secrets(*session);
    rec.adapter = s_.adapter;
    rec.type = s_.type;
    rec.version = QStringLiteral(KM_VERSION_STRING);
    rec.started = QDateTime::currentDateTimeUtc();

    TerminalIdentity identity;
    CurlWebClient curl(*session);
    curl.abandon = [this] { return signal_ != 0; };
    NotingWebClient web(&curl, identity);
    KeptDialogs dialogs;
    SessionWizardHost host(*session);
    Page5Visit visit(*session, web, dialogs, host);
    web.SetBudget(session->settings.identifyBudgetMs);
    Identification::Outcome found = Identification::Outcome::FetchFailed;
    QString identifyError;
    try {
        found = visit.Identify();
    } catch (const BudgetExceeded&) {
        identifyError = QStringLiteral("identification outlasted its budget");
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
    rec.firmwareAfter = rec.firmwareBefore;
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
    // The terminal provisioned last, back after its reboot, is not provisioned twice, nor recorded again
    // when the run ends while it is looked at.
    const QString key = !rec.serial.isEmpty() ? QStringLiteral("serial ") + rec.serial
                        : !rec.mac.isEmpty()  ? QStringLiteral("MAC ") + rec.mac
                                              : QString();
    if (s_.loop && !key.isEmpty() && key == lastIdentity_)
        return false;
    if (signal_) {
        rec.outcome = ProvisionRecord::Outcome::Interrupted;
        return true;
    }
    if (found != Identification::Outcome::VersionFound || !visit.ident.ProbeErrors.isEmpty()) {
        QString why = !dialogs.error.isEmpty() ? dialogs.error : identifyError;
        if (why.isEmpty() && found == Identification::Outcome::NoVersion)
            why = QStringLiteral("no firmware version line on ") + visit.identification.InfoPath(false);
        for (const ProbeError& e : visit.ident.ProbeErrors)
            why += (why.isEmpty() ? QString() : QStringLiteral("; ")) + e.page + QStringLiteral(": ") + e.error;
        rec.steps << ProvisionRecord::Step{QStringLiteral("identify"), QStringLiteral("failed"), why};
        rec.error = why;
        rec.outcome = ProvisionRecord::Outcome::Failed;
        return true;
    }
    rec.steps << ProvisionRecord::Step{QStringLiteral("identify"), QStringLiteral("done"), QString()};

    lastIdentity_ = key;

    const QStringList typeArgs{QStringLiteral("--type"), s_.type};
    if (s_.update) {
        if (!IsUpdateType(s_.type)) {
            rec.steps << ProvisionRecord::Step{QStringLiteral("update"), QStringLiteral("skipped"),
                                               QStringLiteral("the type is not updated")};
        } else if (!visit.page.BtnUpdateEnabled) {
            rec.steps << ProvisionRecord::Step{QStringLiteral("update"), QStringLiteral("skipped"),
                                               QStringLiteral("not needed")};
        } else {
            QJsonObject json;
            QString lastError;
            const int status = RunVerb(QStringList{QStringLiteral("update")} + typeArgs + QStringList{QStringLiteral("--yes")},
                                       json, lastError);
            if (status == 0) {
                rec.steps << ProvisionRecord::Step{QStringLiteral("update"), QStringLiteral("done"), QString()};
                rec.firmwareAfter = json.value(QStringLiteral("FwAfter")).toString();
            } else {
                QString why = json.value(QStringLiteral("Error")).toString();
                if (why.isEmpty())
                    why = lastError;
                rec.steps << ProvisionRecord::Step{QStringLiteral("update"), QStringLiteral("failed"), why};
                rec.error = why;
                rec.outcome = signal_ ? ProvisionRecord::Outcome::Interrupted : ProvisionRecord::Outcome::Failed;
                return true;
            }
        }
    }

    QJsonObject json;
    QString lastError;
    const int status = RunVerb(QStringList{QStringLiteral("configure")} + typeArgs +
                                   QStringList{QStringLiteral("--choices"), s_.choicesFile},
                               json, lastError, true);
    TakeConfigure(json, rec);
    if (status == 0) {
        rec.steps << ProvisionRecord::Step{QStringLiteral("configure"), QStringLiteral("done"), QString()};
        rec.outcome = ProvisionRecord::Outcome::Provisioned;
    } else {
        const QString why = lastError.isEmpty() ? QStringLiteral("kmctl configure ended with %1").arg(status) : lastError;
        rec.steps << ProvisionRecord::Step{QStringLiteral("configure"), QStringLiteral("failed"), why};
        rec.error = why;
        rec.outcome = signal_ ? ProvisionRecord::Outcome::Interrupted : ProvisionRecord::Outcome::Failed;
    }
    return true;
}

void ProvisionWorker::Finish(ProvisionRecord& rec)
{
    rec.ended = QDateTime::currentDateTimeUtc();
    const QByteArray line = rec.ToLine(secrets_);
    QString error;
    if (!s_.recordFile.isEmpty() && !RecordFile::Append(s_.recordFile, line, &error))
        err_ << s_.adapter << ": запись не сохранена: " << PrintableText::Lines(error) << Qt::endl;
    if (s_.json) {
        out_ << QString::fromUtf8(line) << Qt::endl;
        return;
    }
    QStringList rows;
    for (auto it = rec.rows.begin(); it != rec.rows.end(); ++it)
        if (it.value().toString() != QLatin1String("hidden"))
            rows << it.key() + QLatin1Char(' ') + it.value().toString();
    const qint64 ms = rec.started.msecsTo(rec.ended);
    QString text = QStringLiteral("%1: %2").arg(s_.adapter, rec.model.isEmpty() ? s_.type : rec.model);
    if (!rec.serial.isEmpty())
        text += QStringLiteral(" (%1)").arg(rec.serial);
    text += QStringLiteral(", ПО %1 → %2").arg(rec.firmwareBefore.isEmpty() ? QStringLiteral("?") : rec.firmwareBefore,
                                               rec.firmwareAfter.isEmpty() ? QStringLiteral("?") : rec.firmwareAfter);
    if (!rows.isEmpty())
        text += QStringLiteral(", строки: ") + rows.join(QStringLiteral(", "));
    text += QStringLiteral("; %1 за %2 с").arg(ProvisionRecord::OutcomeName(rec.outcome), Seconds(ms));
    if (!rec.error.isEmpty())
        text += QStringLiteral(": ") + rec.error;
    out_ << PrintableText::Escape(ProvisionRecord::MaskSecrets(text, secrets_)) << Qt::endl;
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
    const auto first = newSession_();
    if (!PrepareAdapter(*first))
        return 1;
    AdapterProbe probe(s_.adapter, *echo_, first->DevAddr);
    TerminalPresence presence(probe, ProgramClock(), [this] { return signal_ != 0; });
    const auto waiting = [this, &first] {
        err_ << s_.adapter << ": ждёт терминал " << first->DevType << " по адресу " << first->DevAddr << Qt::endl;
    };
    bool anyFailed = false;
    do {
        if (!presence.WaitForArrival(waiting))
            break;
        ProvisionRecord rec;
        if (!ProvisionOne(rec)) {
            err_ << s_.adapter << ": тот же терминал (" << PrintableText::Escape(lastIdentity_) << ") снова отвечает"
                 << Qt::endl;
        } else {
            Finish(rec);
            anyFailed = anyFailed || rec.outcome != ProvisionRecord::Outcome::Provisioned;
        }
        if (!s_.loop || signal_)
            break;
        err_ << s_.adapter << ": ждёт, когда терминал отключат" << Qt::endl;
        if (!presence.WaitForDeparture())
            break;
    } while (!signal_);
    if (signal_)
        return 128 + signal_;
    return anyFailed ? 1 : 0;
}
