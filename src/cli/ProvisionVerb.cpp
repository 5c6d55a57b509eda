#include "cli/ProvisionVerb.h"

#include "platform/AdapterNamespaces.h"
#include "cli/AdapterVerb.h"
#include "cli/ConsoleSetupView.h"
#include "platform/NetPlatform.h"
#include "cli/ProvisionWorker.h"
#include "platform/RealClock.h"
#include "platform/RecordFile.h"
#include "platform/TerminationSignals.h"
#include "cli/VerbOptions.h"
#include "platform/WorkFolder.h"
#include "core/bench/BenchPlan.h"
#include "core/app/Startup.h"
#include "core/netsetup/AdapterConfigurator.h"
#include "core/diag/PrintableText.h"
#include "core/netsetup/AdapterListLogic.h"
#include "core/netsetup/AdapterSetup.h"
#include "core/session/Session.h"
#include "core/session/StartPageLogic.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/ChoicesFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <memory>

namespace {

struct AdapterPlan
{
    QString name;
    QString type;
    QString ns;
    bool wasUp = false;
    bool moved = false;
    std::optional<RestoreRecord> record;
    std::unique_ptr<QProcess> worker;
    QString folder; // the worker's private current folder
    // Stays -1 for a worker that was not started, could not start or crashed. Anything but 0
    // counts as a failure in the end.
    int status = -1;
};

bool Given(const QCommandLineParser& parser, const QString& name)
{
    return parser.optionNames().contains(name);
}

// The options every step's verb and every worker are run with, as they were given.
QStringList PassedOn(const QCommandLineParser& parser)
{
    // Rebuilds the arguments from the parsed values: "--time-scale 0.01 --log" gives the list
    // "--time-scale", "0.01", "--log". Type, adapter, choices, record and the flags update, loop
    // and json are left out, since the callers add those that apply.
    QStringList args;
    for (const char* name : {"address", "pc-address", "time-scale"})
        if (Given(parser, QLatin1String(name)))
            args << QStringLiteral("--") + QLatin1String(name) << parser.value(QLatin1String(name));
    // The workers run in folders of their own.
    if (Given(parser, QStringLiteral("firmware-dir")))
        args << QStringLiteral("--firmware-dir") << QFileInfo(parser.value(QStringLiteral("firmware-dir"))).absoluteFilePath();
    for (const char* name : {"admin-account", "no-user-account", "log", "dump"})
        if (Given(parser, QLatin1String(name)))
            args << QStringLiteral("--") + QLatin1String(name);
    return args;
}

const QString FolderPrefix = QStringLiteral("kmctl-provision");

// The bench as kmctl runs it: every adapter into a namespace of its own with a worker each, and back with
// its settings at the end, on a signal, or (from the restore records) after a killed run.
class Bench
{
public:
    Bench(CliContext& c, const QString& recordFile)
        : c_(c)
        , recordFile_(recordFile)
        , configurator_(NetPlatform::CreateConfigurator())
        , echo_(NetPlatform::CreateEchoClient())
        , store_(NetPlatform::CreateRestoreStore())
        , view_(c.err)
        , setup_(*configurator_, *echo_, ProgramClock(), c.dialogs, view_)
    {
        setup_.SetRestoreStore(store_.get());
    }

    // Each adapter's settings as they are, before anything changes; false (told) when one is missing.
    bool Snapshot(const QList<BenchPlan::Adapter>& adapters);
    // Moves every adapter, runs the workers and waits for them all; false when a move failed.
    bool MoveAndRun();
    // Every adapter back with its settings; false when one could not be.
    bool BringBack();
    // The workers' logs beside the bench's own, named by adapter, then their folders gone.
    void KeepLogsAndClean(bool logging);
    BenchPlan::Ending Ending(bool ready, bool restored) const;

    AdapterSetup& Setup() { return setup_; }
    RestoreStore& Store() { return *store_; }

private:
    void StartWorker(AdapterPlan& plan);
    void MoveIn(AdapterPlan& plan);
    void TerminateWorkers();
    bool Running() const;
    void Settle();

    CliContext& c_;
    QString recordFile_;
    std::unique_ptr<AdapterConfigurator> configurator_;
    std::unique_ptr<EchoClient> echo_;
    std::unique_ptr<RestoreStore> store_;
    ConsoleSetupView view_;
    AdapterSetup setup_;
    std::vector<AdapterPlan> plans_;
    QEventLoop loop_;
    int moving_ = 0;
    bool ready_ = true;
    int endSignal_ = 0;
};

bool Bench::Snapshot(const QList<BenchPlan::Adapter>& adapters)
{
    QList<DiscoveredAdapter> found;
    if (!NetPlatform::CreateAdapterSource()->Discover(found)) {
        c_.err << "kmctl: the adapters of this PC cannot be read" << Qt::endl;
        return false;
    }
    std::unique_ptr<AdapterListType> list;
    AdapterListLogic::Append(list, found);
    for (const BenchPlan::Adapter& a : adapters) {
        std::shared_ptr<SIfcInfo> info;
        for (const auto& listed : list ? *list : AdapterListType())
            if (listed->AdapterName == a.name)
                info = listed;
        if (!info) {
            c_.err << "kmctl: no wired adapter named " << a.name << " (see kmctl adapters)" << Qt::endl;
            return false;
        }
        AdapterPlan plan;
        plan.name = a.name;
        plan.type = a.type;
        plan.record = configurator_->Snapshot(*info);
        // The resolver of this PC is never changed by a run: the namespaces have their own.
        plan.record->hasResolver = false;
        plan.record->resolverText.clear();
        plans_.push_back(std::move(plan));
    }
    return true;
}

bool Bench::Running() const
{
    for (const AdapterPlan& plan : plans_)
        if (plan.worker && plan.worker->state() != QProcess::NotRunning)
            return true;
    return false;
}

void Bench::TerminateWorkers()
{
    for (AdapterPlan& plan : plans_)
        if (plan.worker && plan.worker->state() != QProcess::NotRunning)
            AdapterNamespaces::Terminate(plan.worker->processId());
}

void Bench::Settle()
{
    if (moving_ == 0 && !Running())
        loop_.quit();
}

void Bench::StartWorker(AdapterPlan& plan)
{
    QStringList args{QStringLiteral("provision"), QStringLiteral("--type"), plan.type, QStringLiteral("--adapter"),
                     plan.name};
    for (const char* flag : {"update", "loop", "json"})
        if (c_.parser.isSet(QLatin1String(flag)))
            args << QStringLiteral("--") + QLatin1String(flag);
    args << QStringLiteral("--choices") << QFileInfo(c_.parser.value(QStringLiteral("choices"))).absoluteFilePath()
         << QStringLiteral("--record") << recordFile_;
    // Each worker in a private folder of its own: the scratch files and logs of the program go to the
    // current folder, two terminals must not share them, and no other user may plant anything there.
    QString why;
    plan.folder = WorkFolder::Make(FolderPrefix, QCoreApplication::applicationPid(), plan.name, why);
    if (plan.folder.isEmpty()) {
        c_.err << "kmctl: " << plan.name << ": no folder for its worker: " << why << Qt::endl;
        return;
    }
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ProvisionVerb::WorkerVariable), QStringLiteral("1"));
    plan.worker = std::make_unique<QProcess>();
    plan.worker->setProcessEnvironment(env);
    plan.worker->setProcessChannelMode(QProcess::ForwardedChannels);
    plan.worker->setWorkingDirectory(plan.folder);
    QObject::connect(plan.worker.get(), &QProcess::finished, &loop_, [this] { Settle(); }, Qt::QueuedConnection);
    QObject::connect(plan.worker.get(), &QProcess::errorOccurred, &loop_, [this] { Settle(); }, Qt::QueuedConnection);
    AdapterNamespaces::Start(*plan.worker, plan.ns, QCoreApplication::applicationFilePath(), args + PassedOn(c_.parser));
}

void Bench::MoveIn(AdapterPlan& plan)
{
    const auto* info = FindTerminalType(plan.type);
    ++moving_;
    AdapterPlan* moved = &plan;
    AdapterNamespaces::MoveInLater(
        plan.name, plan.ns, info ? info->devAddr : QString(), &loop_, [this, moved](bool ok, const QString& error) {
            --moving_;
            if (!ok) {
                c_.err << "kmctl: " << moved->name << ": " << error << Qt::endl;
                // The record goes only once its adapter is back here; otherwise a restore needs it.
                if (AdapterNamespaces::Here(moved->name))
                    store_->Remove(moved->name);
                if (ready_)
                    TerminateWorkers();
                ready_ = false;
            } else {
                moved->moved = true;
                c_.err << "kmctl: " << moved->name << " serves " << moved->type << " terminals" << Qt::endl;
                if (ready_ && !endSignal_)
                    StartWorker(*moved);
            }
            Settle();
        });
}

bool Bench::MoveAndRun()
{
    TerminationSignals signals;
    QObject::connect(&signals, &TerminationSignals::Requested, [this](int number) {
        if (!endSignal_)
            endSignal_ = number;
        TerminateWorkers();
    });
    // Every adapter into its namespace at once, its record (naming the namespace) written before its
    // move; each worker starts as soon as its own adapter is in, while the others are still moving. A move
    // that fails ends the workers already started; a signal lets the moves under way end (so that what
    // they moved is known and comes back) and starts no more workers.
    int index = 0;
    for (AdapterPlan& plan : plans_) {
        if (endSignal_)
            break;
        plan.ns = AdapterNamespaces::NameFor(QCoreApplication::applicationPid(), index++);
        plan.wasUp = AdapterNamespaces::IsUp(plan.name);
        plan.record->benchNamespace = plan.ns;
        QString why;
        if (!store_->Save(*plan.record, &why)) {
            c_.err << "kmctl: " << plan.name << ": the settings to restore cannot be kept: " << why << Qt::endl;
            ready_ = false;
            break;
        }
        MoveIn(plan);
    }
    // Until every move and every worker has ended; a signal is passed on to the workers (above).
    if (moving_ > 0 || Running())
        loop_.exec();
    for (AdapterPlan& plan : plans_) {
        if (!plan.worker)
            continue;
        // A worker that never started reads as a normal exit with status 0: it provisioned nothing.
        if (plan.worker->error() == QProcess::FailedToStart) {
            c_.err << "kmctl: " << plan.name << ": the worker could not start: " << plan.worker->errorString()
                   << Qt::endl;
            plan.status = -1;
            continue;
        }
        plan.status = plan.worker->exitStatus() == QProcess::NormalExit ? plan.worker->exitCode() : -1;
    }
    return ready_;
}

bool Bench::BringBack()
{
    bool restored = true;
    for (AdapterPlan& plan : plans_) {
        if (!plan.moved)
            continue;
        QStringList moved;
        QString why;
        if (!AdapterNamespaces::MoveBack(plan.ns, moved, why)) {
            // Its record stays: kmctl restore (or the next run) brings it back.
            c_.err << "kmctl: " << plan.name << ": " << why << Qt::endl;
            restored = false;
            continue;
        }
        if (plan.wasUp)
            AdapterNamespaces::SetUp(plan.name, true);
        if (!setup_.RestoreFromRecord(*plan.record)) {
            c_.err << "kmctl: " << plan.name << ": the settings could not all be restored; kmctl restore tries again"
                   << Qt::endl;
            restored = false;
        }
    }
    return restored;
}

void Bench::KeepLogsAndClean(bool logging)
{
    for (const AdapterPlan& plan : plans_) {
        if (plan.folder.isEmpty())
            continue;
        const QDir folder(plan.folder);
        for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (!logging || f.isSymLink() || f.fileName().startsWith(QStringLiteral("outcome-")))
                continue;
            // Log.txt of eth1 becomes Log-eth1.txt beside the bench's own Log.txt.
            const QString kept = f.completeBaseName() + QLatin1Char('-') + plan.name +
                                 (f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix());
            QString why;
            if (!WorkFolder::AppendFile(f.filePath(), QDir::current().filePath(kept), why))
                c_.err << "kmctl: " << plan.name << ": " << kept << " not kept: " << why << Qt::endl;
        }
        WorkFolder::Remove(plan.folder);
    }
}

BenchPlan::Ending Bench::Ending(bool ready, bool restored) const
{
    BenchPlan::Ending e;
    e.endSignal = endSignal_;
    e.ready = ready;
    e.restored = restored;
    for (const AdapterPlan& plan : plans_)
        if (plan.worker)
            e.statuses << plan.status;
    return e;
}

} // namespace

QList<QCommandLineOption> ProvisionVerb::Options() const
{
    return VerbOptions::Terminal() +
           QList<QCommandLineOption>{
               {QStringLiteral("adapter"),
                QStringLiteral("A wired adapter with a terminal on its cable; again for each more adapter. "
                               "NAME=TYPE gives that adapter's terminals their own type (as root)."),
                QStringLiteral("NAME[=TYPE]")},
               {QStringLiteral("choices"), QStringLiteral("The choices file (Key=Value lines, see man kmctl)."),
                QStringLiteral("FILE")},
               {QStringLiteral("update"),
                QStringLiteral("Update the firmware first where the update decision offers it (agrees to its "
                               "question).")},
               {QStringLiteral("loop"),
                QStringLiteral("After each terminal wait for it to go and for the next one, until Ctrl-C.")},
               {QStringLiteral("record"),
                QStringLiteral("Append one JSON line per terminal to FILE (default KM_PROVISION_RECORD, else "
                               "provision.jsonl in the state folder)."),
                QStringLiteral("FILE")}};
}

void ProvisionVerb::ReturnStaleNamespaces(RestoreStore& store, QTextStream& out)
{
    // Only the namespaces the records of this state folder name: another bench's are not ours to take.
    const QString here = store.NetworkNamespace();
    for (const RestoreRecord& record : store.Peek()) {
        const QString& ns = record.benchNamespace;
        if (ns.isEmpty() || store.OwnerRunning(record) || !AdapterNamespaces::Exists(ns))
            continue;
        if (!record.netns.isEmpty() && !here.isEmpty() && record.netns != here) {
            out << "kmctl: " << ns << ": " << record.saved.AdapterName << " was taken from network namespace "
                << record.netns << ", not this one (" << here << "): run kmctl restore there" << Qt::endl;
            continue;
        }
        QStringList moved;
        QString why;
        const bool ok = AdapterNamespaces::MoveBack(ns, moved, why);
        for (const QString& adapter : moved)
            AdapterNamespaces::SetUp(adapter, true);
        out << "kmctl: " << ns << ": " << (ok ? "brought back " : "could not bring back everything: ")
            << (ok ? moved.join(QStringLiteral(", ")) : why) << Qt::endl;
    }
}

QString ProvisionVerb::DefaultRecordFile()
{
    const QString env = qEnvironmentVariable("KM_PROVISION_RECORD");
    if (!env.isEmpty())
        return env;
    return RecordFile::DefaultPath();
}

int ProvisionVerb::Execute(CliContext& c)
{
    if (c.session.DevType.isEmpty() || !c.parser.isSet(QStringLiteral("choices")) ||
        !c.parser.isSet(QStringLiteral("adapter"))) {
        c.err << "kmctl provision: --type, --choices and --adapter are required" << Qt::endl;
        return 2;
    }
    const ChoicesFile choices = ChoicesFile::Read(c.parser.value(QStringLiteral("choices")));
    if (!choices.Ok()) {
        for (const ChoicesProblem& p : choices.Errors())
            c.err << PrintableText::Lines(p.Text()) << Qt::endl;
        return 2;
    }
    return qEnvironmentVariableIsSet(WorkerVariable) ? Work(c) : Supervise(c);
}

int ProvisionVerb::Work(CliContext& c)
{
    ProvisionWorker::Settings s;
    // A worker is given one --adapter with the plain name and its type in --type, so there is no
    // "=TYPE" to split off.
    s.adapter = c.parser.value(QStringLiteral("adapter"));
    s.type = c.session.DevType;
    s.choicesFile = QFileInfo(c.parser.value(QStringLiteral("choices"))).absoluteFilePath();
    s.recordFile = c.parser.value(QStringLiteral("record"));
    s.update = c.parser.isSet(QStringLiteral("update"));
    s.loop = c.parser.isSet(QStringLiteral("loop"));
    s.json = c.json;
    s.verbOptions = PassedOn(c.parser);
    // The context carries the session but not the options it was made from, so they are gathered
    // again for the sessions to come.
    StartupOptions options;
    options.log = Given(c.parser, QStringLiteral("log"));
    options.dump = Given(c.parser, QStringLiteral("dump"));
    options.firmwareDir = c.parser.value(QStringLiteral("firmware-dir"));
    options.adminAccount = Given(c.parser, QStringLiteral("admin-account"));
    options.noUserAccount = Given(c.parser, QStringLiteral("no-user-account"));
    // The lambda copies this pointer and the options. The context belongs to the caller and
    // outlives worker.Run(), the only user of the lambda.
    CliContext* context = &c;
    // A fresh session for every terminal, as a new start of the program would make it.
    const auto newSession = [options, context]() {
        auto session = Startup::CreateSession(options);
        Startup::ReadCatalogue(*session, context->dialogs);
        StartPageLogic logic(*session, &context->dialogs);
        logic.SelectType(context->session.DevType);
        logic.EnableEditing();
        // These addresses passed ApplyAddresses when this process started, so they are not checked
        // again for each new session.
        logic.SetDevAddr(context->session.DevAddr);
        logic.SetCompAddr(context->session.my_ip_addr);
        return session;
    };
    ProvisionWorker worker(s, newSession, c.out, c.err);
    return worker.Run();
}

int ProvisionVerb::Supervise(CliContext& c)
{
    // Every adapter with its type, checked before anything is changed.
    const BenchPlan::Parsed parsed = BenchPlan::ParseAdapters(c.parser.values(QStringLiteral("adapter")), c.session.DevType);
    if (!parsed.error.isEmpty()) {
        c.err << "kmctl provision: " << PrintableText::Lines(parsed.error) << Qt::endl;
        return 2;
    }
    const QString recordFile = QFileInfo(c.parser.isSet(QStringLiteral("record"))
                                             ? c.parser.value(QStringLiteral("record"))
                                             : DefaultRecordFile())
                                   .absoluteFilePath();
    QDir().mkpath(QFileInfo(recordFile).absolutePath());
    QString why;
    if (!RecordFile::Writable(recordFile, &why)) {
        c.err << "kmctl provision: the record cannot be written: " << PrintableText::Lines(why) << Qt::endl;
        return 2;
    }
    if (!AdapterNamespaces::Available(why)) {
        c.err << "kmctl provision: " << PrintableText::Lines(why) << Qt::endl;
        return 2;
    }
    Bench bench(c, recordFile);
    // What a killed run left: its adapters come back from their namespaces, then their settings from
    // the restore records; the folders of its workers go.
    ReturnStaleNamespaces(bench.Store(), c.err);
    AdapterVerb::RestoreStaleAdapters(bench.Setup(), c.err, QString());
    WorkFolder::RemoveStale(FolderPrefix);
    if (!bench.Snapshot(parsed.adapters))
        return 2;

    const bool ready = bench.MoveAndRun();
    const bool restored = bench.BringBack();
    bench.KeepLogsAndClean(Given(c.parser, QStringLiteral("log")) || Given(c.parser, QStringLiteral("dump")));
    const BenchPlan::Ending ending = bench.Ending(ready, restored);
    const int status = BenchPlan::ExitStatus(ending);
    if (status > 128)
        c.err << "kmctl: ended by signal " << status - 128 << Qt::endl;
    return status;
}
