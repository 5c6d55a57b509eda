#include "platform/AdapterNamespaces.h"

#include "platform/ProcessRunner.h"
#include "core/diag/Diag.h"
#include "core/diag/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QRegularExpression>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace AdapterNamespaces {

namespace {

const QString Prefix = QStringLiteral("kmprov-");

bool Ip(const QStringList& arguments, QString* error = nullptr, QString* output = nullptr)
{
    QString out;
    const NetCommand command{QStringLiteral("ip"), arguments};
    const bool ok = ProcessRunner::Run(command, &out) == CommandResult::Ok;
    if (!ok && error)
        *error = command.ToText() + (out.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + out.trimmed());
    if (output)
        *output = out;
    return ok;
}

// A namespace name is a mount in /run/netns. One made inside the private mount namespace of a program
// run by "ip netns exec" would be seen by that one alone and go with it, and a later run could not find
// its adapters: names are made and removed in the mount namespace of the nearest ancestor outside ours,
// from where they reach ours and every later one.
QString MountNamespace(qint64 pid)
{
    char buffer[256] = {};
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/ns/mnt";
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QString::fromLatin1(buffer, int(n)) : QString();
}

qint64 ParentOf(qint64 pid)
{
    QByteArray stat;
    if (!SafeFile::Read(QStringLiteral("/proc/%1/stat").arg(pid), 4096, stat))
        return 0;
    // "pid (comm) state ppid ...": the name may hold blanks and brackets, the last ")" ends it.
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// The mount namespace's nearest ancestor outside ours, or 0 when ours is the outside one.
qint64 OutsideMountNamespace()
{
    const QString own = MountNamespace(getpid());
    for (qint64 pid = getppid(), depth = 0; pid > 1 && depth < 32 && !own.isEmpty(); pid = ParentOf(pid), ++depth) {
        const QString theirs = MountNamespace(pid);
        if (theirs.isEmpty())
            break;
        if (theirs != own)
            return pid;
    }
    return 0;
}

// The commands that make or remove a namespace name, each a fallback for the one before: nsenter into
// the outside mount namespace first; without nsenter (or leave to enter), the name in our own.
QList<NetCommand> NetnsNameCommands(const QString& verb, const QString& ns)
{
    QList<NetCommand> commands;
    if (const qint64 outside = OutsideMountNamespace())
        commands << NetCommand{QStringLiteral("nsenter"),
                               {QStringLiteral("-t"), QString::number(outside), QStringLiteral("-m"),
                                // its root too: entering a mount namespace alone lands at that namespace's
                                // root, outside a chroot the program runs in, where the name would be lost
                                QStringLiteral("-r"), QStringLiteral("--"), QStringLiteral("ip"), QStringLiteral("netns"), verb, ns}};
    commands << NetCommand{QStringLiteral("ip"), {QStringLiteral("netns"), verb, ns}};
    return commands;
}

bool NetnsName(const QString& verb, const QString& ns, QString* error = nullptr)
{
    const QList<NetCommand> commands = NetnsNameCommands(verb, ns);
    for (int i = 0; i + 1 < commands.size(); ++i)
        if (ProcessRunner::Run(commands[i]) == CommandResult::Ok)
            return true;
    return Ip(commands.last().arguments, error);
}

bool WriteResolver(const QString& ns, const QString& terminalAddress, QString& error)
{
    const QString folder = QStringLiteral("/etc/netns/") + ns;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make ") + folder;
        return false;
    }
    return SafeFile::Write(folder + QStringLiteral("/resolv.conf"),
                           QStringLiteral("nameserver %1\n").arg(terminalAddress).toLatin1(), SafeFile::Mode::Truncate,
                           &error);
}

// One step of a move: a command with its fallbacks, or work done here.
struct MoveStep
{
    QList<NetCommand> tries;
    std::function<bool(QString&)> local;
};

// A move whose commands run one after another from the event loop. After a failure past the first step
// the undo steps run (their own failures ignored), then `done` hears of the failure.
struct LaterMove
{
    QList<MoveStep> steps;
    QList<MoveStep> undo;
    int at = 0;
    int attempt = 0;
    bool undoing = false;
    QString error;
    QPointer<QObject> context;
    std::function<void(bool, const QString&)> done;
};

void Continue(const std::shared_ptr<LaterMove>& m);

void StepEnded(const std::shared_ptr<LaterMove>& m, bool ok, const QString& why)
{
    if (!ok && m->attempt + 1 < m->steps[m->at].tries.size()) {
        ++m->attempt;
    } else if (!ok && !m->undoing) {
        m->error = why;
        m->undoing = true;
        m->steps = m->at > 0 ? m->undo : QList<MoveStep>();
        m->at = 0;
        m->attempt = 0;
    } else {
        ++m->at;
        m->attempt = 0;
    }
    Continue(m);
}

void Continue(const std::shared_ptr<LaterMove>& m)
{
    while (m->at < m->steps.size() && m->steps[m->at].local) {
        QString why;
        const bool ok = m->steps[m->at].local(why);
        if (!ok && !m->undoing) {
            StepEnded(m, false, why);
            return;
        }
        ++m->at;
    }
    if (m->at >= m->steps.size()) {
        if (m->context)
            m->done(!m->undoing, m->error);
        return;
    }
    const NetCommand command = m->steps[m->at].tries[m->attempt];
    WriteLog(QStringLiteral("run: ") + command.ToText());
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A move is finished or undone by this program, never cut by a Ctrl-C meant for it.
    ProcessRunner::Detach(*process);
    // As a command run and waited for: one that does not end counts as failed.
    QTimer::singleShot(ProcessRunner::LimitMs, process, [process] { process->kill(); });
    QObject::connect(process, &QProcess::finished, process, [m, process, command](int code, QProcess::ExitStatus status) {
        const QString out = QString::fromLocal8Bit(process->readAll()).trimmed();
        process->deleteLater();
        const bool ok = status == QProcess::NormalExit && code == 0;
        if (!ok)
            WriteLog(QStringLiteral("run: failed with status %1: %2").arg(code).arg(out));
        StepEnded(m, ok, command.ToText() + (out.isEmpty() ? QString() : QStringLiteral(": ") + out));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [m, process, command](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        const QString why = process->errorString();
        process->deleteLater();
        WriteLog(QStringLiteral("run: cannot start ") + command.program + QStringLiteral(": ") + why);
        StepEnded(m, false, command.ToText() + QStringLiteral(": ") + why);
    });
    process->start(command.program, command.arguments, QIODevice::ReadOnly);
}

QString SysNet(const QString& adapter, const char* entry)
{
    // A name that could leave the folder is no adapter.
    if (adapter.isEmpty() || adapter.contains(QLatin1Char('/')) || adapter.startsWith(QLatin1Char('.')))
        return QString();
    QByteArray bytes;
    if (!SafeFile::Read(QStringLiteral("/sys/class/net/%1/%2").arg(adapter, QLatin1String(entry)), 4096, bytes))
        return QString();
    return QString::fromLatin1(bytes).trimmed();
}

QStringList Namespaces()
{
    QString out;
    if (!Ip({QStringLiteral("netns"), QStringLiteral("list")}, nullptr, &out))
        return {};
    QStringList names;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << line.section(QLatin1Char(' '), 0, 0);
    return names;
}

} // namespace

bool Available(QString& why)
{
    if (geteuid() != 0) {
        why = QStringLiteral("moving adapters into network namespaces needs root");
        return false;
    }
    if (!Ip({QStringLiteral("netns"), QStringLiteral("list")}, &why))
        return false;
    return true;
}

QString NameFor(qint64 pid, int index)
{
    return QStringLiteral("%1%2-%3").arg(Prefix).arg(pid).arg(index);
}

bool MoveIn(const QString& adapter, const QString& ns, const QString& terminalAddress, QString& error)
{
    if (!NetnsName(QStringLiteral("add"), ns, &error))
        return false;
    if (!WriteResolver(ns, terminalAddress, error) ||
        !Ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
             QStringLiteral("up")},
            &error) ||
        !Ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), adapter, QStringLiteral("netns"), ns},
            &error)) {
        NetnsName(QStringLiteral("delete"), ns);
        QDir(QStringLiteral("/etc/netns/") + ns).removeRecursively();
        return false;
    }
    return true;
}

void MoveInLater(const QString& adapter, const QString& ns, const QString& terminalAddress, QObject* context,
                 std::function<void(bool ok, const QString& error)> done)
{
    auto m = std::make_shared<LaterMove>();
    const auto ip = [](const QStringList& arguments) { return NetCommand{QStringLiteral("ip"), arguments}; };
    // The namespace is made here and now, one adapter after another: the first `ip netns add` on a machine
    // makes /run/netns a mount point, and several at once each make their own and hide the others' names.
    m->steps = {MoveStep{{}, [ns](QString& why) { return NetnsName(QStringLiteral("add"), ns, &why); }},
                MoveStep{{}, [ns, terminalAddress](QString& why) { return WriteResolver(ns, terminalAddress, why); }},
                MoveStep{{ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"),
                              QStringLiteral("lo"), QStringLiteral("up")})},
                         {}},
                MoveStep{{ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), adapter,
                              QStringLiteral("netns"), ns})},
                         {}}};
    // The undo brings back whatever reached the namespace (a move that went through although its command
    // was told a failure) before the namespace goes: deleting it with a cable inside destroys the cable.
    m->undo = {MoveStep{{}, [ns](QString& why) {
        QStringList moved;
        return MoveBack(ns, moved, why);
    }}};
    m->context = context;
    m->done = std::move(done);
    Continue(m);
}

namespace {

// The links of a namespace other than its loopback; false when they cannot be listed.
bool LinksIn(const QString& ns, QStringList& names, QString& error)
{
    QString links;
    if (!Ip({QStringLiteral("-n"), ns, QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show")}, &error,
            &links))
        return false;
    // "7: eth1@if6: <...> ..."; the part after "@" names the peer, not the link.
    static const QRegularExpression linkLine(QStringLiteral("^[0-9]+: ([^:@ ]+)(@[^: ]+)?: <"));
    for (const QString& line : links.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = linkLine.match(line).captured(1);
        if (!name.isEmpty() && name != QLatin1String("lo"))
            names << name;
    }
    return true;
}

} // namespace

bool MoveBack(const QString& ns, QStringList& moved, QString& error)
{
    if (!Namespaces().contains(ns)) {
        QDir(QStringLiteral("/etc/netns/") + ns).removeRecursively();
        return true;
    }
    QString pids;
    Ip({QStringLiteral("netns"), QStringLiteral("pids"), ns}, nullptr, &pids);
    for (const QString& pid : pids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ::kill(pid_t(pid.toLongLong()), SIGKILL);
    QStringList names;
    bool ok = LinksIn(ns, names, error);
    for (const QString& name : names) {
        if (Ip({QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), name,
                QStringLiteral("netns"), QString::number(QCoreApplication::applicationPid())},
               &error))
            moved << name;
        else
            ok = false;
    }
    // Deleting a namespace destroys the virtual cables still inside it: it goes only once it is empty.
    QStringList left;
    if (!ok || !LinksIn(ns, left, error) || !left.isEmpty()) {
        if (!left.isEmpty())
            error = QStringLiteral("%1 stays in the network namespace %2, which is kept").arg(left.join(QStringLiteral(", ")), ns);
        return false;
    }
    if (!NetnsName(QStringLiteral("delete"), ns, &error))
        return false;
    QDir(QStringLiteral("/etc/netns/") + ns).removeRecursively();
    return true;
}

bool Exists(const QString& ns)
{
    return Namespaces().contains(ns);
}

bool Here(const QString& adapter)
{
    return !SysNet(adapter, "ifindex").isEmpty();
}

bool IsUp(const QString& adapter)
{
    bool ok = false;
    const uint flags = SysNet(adapter, "flags").toUInt(&ok, 16);
    return ok && (flags & 0x1);
}

bool SetUp(const QString& adapter, bool up)
{
    return Ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), adapter,
               up ? QStringLiteral("up") : QStringLiteral("down")});
}

bool Carrier(const QString& adapter)
{
    return SysNet(adapter, "carrier") == QLatin1String("1");
}

qint64 CarrierChanges(const QString& adapter)
{
    return SysNet(adapter, "carrier_changes").toLongLong();
}

QString NeighbourMac(const QString& adapter, const QString& address)
{
    QByteArray bytes;
    if (!SafeFile::Read(QStringLiteral("/proc/net/arp"), 1024 * 1024, bytes))
        return QString();
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // IP address, HW type, Flags, HW address, Mask, Device; flags 0x0 is an incomplete entry.
        if (f.size() >= 6 && QString::fromLatin1(f[0]) == address && QString::fromLatin1(f[5]) == adapter &&
            f[2] != "0x0")
            return QString::fromLatin1(f[3]).toUpper();
    }
    return QString();
}

void Start(QProcess& process, const QString& ns, const QString& program, const QStringList& arguments)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent died between the fork and the call above: nobody would send the signal.
        if (getppid() != parent)
            _exit(1);
    });
    process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, program} +
                                            arguments);
}

void Terminate(qint64 pid)
{
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}

} // namespace AdapterNamespaces
