#include "ProvisionVerb.h"

#include "AdapterNamespaces.h"
#include "AdapterVerb.h"
#include "ConsoleSetupView.h"
#include "NetPlatform.h"
#include "ProvisionWorker.h"
#include "RealClock.h"
#include "RecordFile.h"
#include "TerminationSignals.h"
#include "VerbOptions.h"
#include "app/Startup.h"
#include "netsetup/AdapterListLogic.h"
#include "netsetup/AdapterSetup.h"
#include "session/Session.h"
#include "session/StartPageLogic.h"
#include "session/TerminalType.h"
#include "wizard/ChoicesFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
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
    QString folder; // the worker's current folder
    int status = -1;
};

bool Given(const QCommandLineParser& parser, const QString& name)
{
    return parser.optionNames().contains(name);
}

// The options every step's verb and every worker are run with, as they were given.
QStringList PassedOn(const QCommandLineParser& parser)
{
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

void ProvisionVerb::ReturnStaleNamespaces(QTextStream& out)
{
    for (const QString& ns : AdapterNamespaces::Stale()) {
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
            c.err << p.Text() << Qt::endl;
        return 2;
    }
    return qEnvironmentVariableIsSet(WorkerVariable) ? Work(c) : Supervise(c);
}

int ProvisionVerb::Work(CliContext& c)
{
    ProvisionWorker::Settings s;
    s.adapter = c.parser.value(QStringLiteral("adapter"));
    s.type = c.session.DevType;
    s.choicesFile = QFileInfo(c.parser.value(QStringLiteral("choices"))).absoluteFilePath();
    s.recordFile = c.parser.value(QStringLiteral("record"));
    s.update = c.parser.isSet(QStringLiteral("update"));
    s.loop = c.parser.isSet(QStringLiteral("loop"));
    s.json = c.json;
    s.verbOptions = PassedOn(c.parser);
    StartupOptions options;
    options.log = Given(c.parser, QStringLiteral("log"));
    options.dump = Given(c.parser, QStringLiteral("dump"));
    options.firmwareDir = c.parser.value(QStringLiteral("firmware-dir"));
    options.adminAccount = Given(c.parser, QStringLiteral("admin-account"));
    options.noUserAccount = Given(c.parser, QStringLiteral("no-user-account"));
    CliContext* context = &c;
    // A fresh session for every terminal, as a new start of the program would make it.
    const auto newSession = [options, context]() {
        auto session = Startup::CreateSession(options);
        Startup::ReadCatalogue(*session, context->dialogs);
        StartPageLogic logic(*session, &context->dialogs);
        logic.SelectType(context->session.DevType);
        logic.EnableEditing();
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
    std::vector<AdapterPlan> plans;
    QStringList names;
    for (const QString& value : c.parser.values(QStringLiteral("adapter"))) {
        AdapterPlan plan;
        plan.name = value.section(QLatin1Char('='), 0, 0);
        plan.type = value.contains(QLatin1Char('=')) ? value.section(QLatin1Char('='), 1) : c.session.DevType;
        if (plan.name.isEmpty() || !FindTerminalType(plan.type)) {
            c.err << "kmctl provision: --adapter " << value << ": needs NAME or NAME=TYPE with a known type" << Qt::endl;
            return 2;
        }
        if (names.contains(plan.name)) {
            c.err << "kmctl provision: the adapter " << plan.name << " is named twice" << Qt::endl;
            return 2;
        }
        names << plan.name;
        plans.push_back(std::move(plan));
    }
    const QString recordFile = QFileInfo(c.parser.isSet(QStringLiteral("record"))
                                             ? c.parser.value(QStringLiteral("record"))
                                             : DefaultRecordFile())
                                   .absoluteFilePath();
    QDir().mkpath(QFileInfo(recordFile).absolutePath());
    QString why;
    if (!RecordFile::Writable(recordFile, &why)) {
        c.err << "kmctl provision: the record cannot be written: " << why << Qt::endl;
        return 2;
    }
    if (!AdapterNamespaces::Available(why)) {
        c.err << "kmctl provision: " << why << Qt::endl;
        return 2;
    }

    const auto configurator = NetPlatform::CreateConfigurator();
    const auto echo = NetPlatform::CreateEchoClient();
    const auto store = NetPlatform::CreateRestoreStore();
    ConsoleSetupView view(c.err);
    AdapterSetup setup(*configurator, *echo, ProgramClock(), c.dialogs, view);
    setup.SetRestoreStore(store.get());
    // What a killed run left: its adapters come back from their namespaces, then their settings from
    // the restore records.
    ReturnStaleNamespaces(c.err);
    AdapterVerb::RestoreStaleAdapters(setup, c.err, QString());

    QList<DiscoveredAdapter> found;
    if (!NetPlatform::CreateAdapterSource()->Discover(found)) {
        c.err << "kmctl: the adapters of this PC cannot be read" << Qt::endl;
        return 1;
    }
    AdapterListType listed;
    {
        std::unique_ptr<AdapterListType> list;
        AdapterListLogic::Append(list, found);
        if (list)
            listed = *list;
    }
    for (AdapterPlan& plan : plans) {
        std::shared_ptr<SIfcInfo> info;
        for (const auto& a : listed)
            if (a->AdapterName == plan.name)
                info = a;
        if (!info) {
            c.err << "kmctl: no wired adapter named " << plan.name << " (see kmctl adapters)" << Qt::endl;
            return 2;
        }
        RestoreRecord record = configurator->Snapshot(*info);
        // The resolver of this PC is never changed by a run: the namespaces have their own.
        record.hasResolver = false;
        record.resolverText.clear();
        plan.record = record;
    }

    TerminationSignals signals;
    int endSignal = 0;
    const qint64 self = QCoreApplication::applicationPid();
    QObject::connect(&signals, &TerminationSignals::Requested, [&](int number) {
        if (!endSignal)
            endSignal = number;
        for (AdapterPlan& plan : plans)
            if (plan.worker && plan.worker->state() != QProcess::NotRunning)
                AdapterNamespaces::Terminate(plan.worker->processId());
    });
    // Every adapter into its namespace at once, its record written before its move; each worker starts
    // as soon as its own adapter is in, while the others are still moving. A move that fails ends the
    // workers already started; a signal lets the moves under way end (so that what they moved is known
    // and comes back) and starts no more workers.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(WorkerVariable), QStringLiteral("1"));
    const bool logging = Given(c.parser, QStringLiteral("log")) || Given(c.parser, QStringLiteral("dump"));
    const QStringList common = QStringList{QStringLiteral("--choices"),
                                           QFileInfo(c.parser.value(QStringLiteral("choices"))).absoluteFilePath(),
                                           QStringLiteral("--record"), recordFile} +
                               PassedOn(c.parser);
    QEventLoop loop;
    int moving = 0;
    bool ready = true;
    const auto running = [&plans] {
        for (const AdapterPlan& plan : plans)
            if (plan.worker && plan.worker->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    const auto settle = [&] {
        if (moving == 0 && !running())
            loop.quit();
    };
    const auto startWorker = [&](AdapterPlan& plan) {
        QStringList args{QStringLiteral("provision"), QStringLiteral("--type"), plan.type, QStringLiteral("--adapter"),
                         plan.name};
        for (const char* flag : {"update", "loop", "json"})
            if (c.parser.isSet(QLatin1String(flag)))
                args << QStringLiteral("--") + QLatin1String(flag);
        plan.worker = std::make_unique<QProcess>();
        plan.worker->setProcessEnvironment(env);
        plan.worker->setProcessChannelMode(QProcess::ForwardedChannels);
        // Each worker in a folder of its own: the scratch files and logs of the program go to the
        // current folder, and two terminals must not share them.
        const QString folder = (logging ? QDir::currentPath() : QDir::tempPath()) +
                               QStringLiteral("/kmctl-provision-%1-%2").arg(self).arg(plan.name);
        QDir().mkpath(folder);
        plan.folder = folder;
        plan.worker->setWorkingDirectory(folder);
        QObject::connect(plan.worker.get(), &QProcess::finished, &loop, settle, Qt::QueuedConnection);
        QObject::connect(plan.worker.get(), &QProcess::errorOccurred, &loop, settle, Qt::QueuedConnection);
        AdapterNamespaces::Start(*plan.worker, plan.ns, QCoreApplication::applicationFilePath(), args + common);
    };
    int index = 0;
    for (AdapterPlan& plan : plans) {
        if (endSignal)
            break;
        plan.ns = AdapterNamespaces::NameFor(self, index++);
        plan.wasUp = AdapterNamespaces::IsUp(plan.name);
        if (!store->Save(*plan.record, &why)) {
            c.err << "kmctl: " << plan.name << ": the settings to restore cannot be kept: " << why << Qt::endl;
            ready = false;
            break;
        }
        const auto* info = FindTerminalType(plan.type);
        ++moving;
        AdapterPlan* moved = &plan;
        AdapterNamespaces::MoveInLater(
            plan.name, plan.ns, info ? info->devAddr : QString(), &loop, [&, moved](bool ok, const QString& error) {
                --moving;
                if (!ok) {
                    c.err << "kmctl: " << moved->name << ": " << error << Qt::endl;
                    store->Remove(moved->name);
                    if (ready)
                        for (AdapterPlan& other : plans)
                            if (other.worker && other.worker->state() != QProcess::NotRunning)
                                AdapterNamespaces::Terminate(other.worker->processId());
                    ready = false;
                } else {
                    moved->moved = true;
                    c.err << "kmctl: " << moved->name << " serves " << moved->type << " terminals" << Qt::endl;
                    if (ready && !endSignal)
                        startWorker(*moved);
                }
                settle();
            });
    }
    // Until every move and every worker has ended; a signal is passed on to the workers (above).
    if (moving > 0 || running())
        loop.exec();
    for (AdapterPlan& plan : plans) {
        if (!plan.worker)
            continue;
        // A worker that never started reads as a normal exit with status 0: it provisioned nothing.
        if (plan.worker->error() == QProcess::FailedToStart) {
            c.err << "kmctl: " << plan.name << ": the worker could not start: " << plan.worker->errorString()
                  << Qt::endl;
            plan.status = -1;
            continue;
        }
        plan.status = plan.worker->exitStatus() == QProcess::NormalExit ? plan.worker->exitCode() : -1;
    }

    // Every adapter back, with its settings.
    bool restored = true;
    for (AdapterPlan& plan : plans) {
        if (!plan.moved)
            continue;
        QStringList moved;
        if (!AdapterNamespaces::MoveBack(plan.ns, moved, why)) {
            c.err << "kmctl: " << plan.name << ": " << why << Qt::endl;
            restored = false;
        }
        if (plan.wasUp)
            AdapterNamespaces::SetUp(plan.name, true);
        if (!setup.RestoreFromRecord(*plan.record)) {
            c.err << "kmctl: " << plan.name << ": the settings could not all be restored; kmctl restore tries again"
                  << Qt::endl;
            restored = false;
        }
    }
    for (const AdapterPlan& plan : plans)
        if (!plan.folder.isEmpty() && plan.folder.startsWith(QDir::tempPath() + QLatin1Char('/')))
            QDir(plan.folder).removeRecursively();
    if (endSignal) {
        c.err << "kmctl: ended by signal " << endSignal << Qt::endl;
        return 128 + endSignal;
    }
    if (!ready || !restored)
        return 1;
    for (const AdapterPlan& plan : plans) {
        if (plan.status > 128) {
            // A worker ended by a signal of its own (Ctrl-C reaches the whole process group).
            c.err << "kmctl: ended by signal " << plan.status - 128 << Qt::endl;
            return plan.status;
        }
    }
    for (const AdapterPlan& plan : plans)
        if (plan.status != 0)
            return 1;
    return 0;
}
