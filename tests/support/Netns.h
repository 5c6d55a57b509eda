#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <unistd.h>

// Network namespaces a test makes and removes itself, and what the tests read from them. Nothing here
// touches the machine's own interfaces: links are made straight inside the namespaces.
namespace Netns {

// Runs `ip ARGS`; false with the reason in `error`.
inline bool Ip(const QStringList& args, QString* error = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    if (!p.waitForStarted(5000) || !p.waitForFinished(20000)) {
        if (error)
            *error = QStringLiteral("ip did not run");
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ip %1: %2")
                         .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

// Standard output of a program run to its end within 20 s, or a null string when it failed.
inline QString Output(const QString& program, const QStringList& args, int* status = nullptr)
{
    if (status)
        *status = -1;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000) || !p.waitForFinished(20000))
        return QString();
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Runs a command inside a namespace; its output, or a null string when it failed.
inline QString Exec(const QString& ns, const QStringList& command, int* status = nullptr)
{
    return Output(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + command,
                  status);
}

// The argument list of `ip` that runs `program args` inside the namespace.
inline QStringList In(const QString& ns, const QString& program, const QStringList& arguments)
{
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, program} + arguments;
}

inline QString ResolverPath(const QString& ns)
{
    return QStringLiteral("/etc/netns/%1/resolv.conf").arg(ns);
}

// Names of the namespaces that exist now and start with `prefix`.
inline QStringList Named(const QString& prefix)
{
    QStringList names;
    for (const QString& line : Output(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(prefix))
            names << line.section(QLatin1Char(' '), 0, 0);
    names.sort();
    return names;
}

// The processes inside a namespace.
inline QList<int> Pids(const QString& ns)
{
    QList<int> pids;
    for (const QString& p : Output(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("pids"), ns})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        pids << p.toInt();
    return pids;
}

inline QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

// What the network of the namespace the test runs in looks like (links, addresses, routes, resolver):
// a test compares it before and after, so that a change outside its own namespaces shows.
inline QString HostNetwork()
{
    return Output(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link")}) +
           Output(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("address")}) +
           Output(QStringLiteral("ip"), {QStringLiteral("route")}) + ReadText(QStringLiteral("/etc/resolv.conf"));
}

// False with the reason where namespaces cannot be made (not root, no iproute2, no netns).
inline bool Available(QString& why)
{
    if (geteuid() != 0) {
        why = QStringLiteral("network namespaces need root");
        return false;
    }
    int status = -1;
    Output(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}, &status);
    if (status != 0) {
        why = QStringLiteral("no network namespaces here (ip netns list fails)");
        return false;
    }
    return true;
}

// The demo's cable script (up, down, run CMD, list) as a test runs it: under a prefix of the test's own,
// with the programs of this build and the simulators' journals in `journals`.
inline QString DemoCablesScript()
{
    return QStringLiteral(KM_SOURCE_DIR "/scripts/demo-cables.sh");
}
inline QProcessEnvironment DemoCablesEnvironment(const QString& prefix, const QString& journals)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KM_DEMO_PREFIX"), prefix);
    env.insert(QStringLiteral("KM_BIN_DIR"), QStringLiteral(KM_BIN_DIR));
    env.insert(QStringLiteral("KM_DEMO_JOURNALS"), journals);
    return env;
}

// A "PC" namespace with its own resolver file and any number of virtual cables, each a veth pair whose
// far end sits in a "terminal" namespace of its own at the terminal's address. Everything is removed
// when the lab goes, the processes left inside included.
class Lab
{
public:
    struct Cable
    {
        QString pcIf;      // the cable's end in the PC namespace
        QString termNs;    // the terminal's namespace
        QString termIf;    // the cable's end there
        QString pcAddress; // the PC end's starting address "a.b.c.d/p", empty for none
    };

    // `tag` tells the test's namespaces from others (a prefix of at most 6 characters).
    explicit Lab(const QString& tag = QStringLiteral("kmtest"))
    {
        static std::atomic<int> serial{0};
        prefix_ = QStringLiteral("%1-%2x%3").arg(tag).arg(getpid()).arg(serial++);
        pcNs = prefix_ + QStringLiteral("-pc");
    }
    ~Lab()
    {
        if (!made_)
            return;
        for (const QString& ns : Named(prefix_ + QLatin1Char('-')))
            Remove(ns);
        QDir(QStringLiteral("/etc/netns/") + pcNs).removeRecursively();
    }
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    // Makes the PC namespace with `resolver` as its resolver file.
    bool Create(const QByteArray& resolver, QString& why)
    {
        if (!Available(why) || !Ip({QStringLiteral("netns"), QStringLiteral("add"), pcNs}, &why))
            return false;
        made_ = true;
        QDir().mkpath(QStringLiteral("/etc/netns/") + pcNs);
        QFile file(ResolverPath(pcNs));
        if (!file.open(QIODevice::WriteOnly) || file.write(resolver) < 0) {
            why = QStringLiteral("cannot write ") + ResolverPath(pcNs);
            return false;
        }
        return Ip({QStringLiteral("-n"), pcNs, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                   QStringLiteral("up")},
                  &why);
    }

    // A cable from `pcIf` (starting at `pcAddress`, none when empty, with a default route through
    // `gateway` when given) to a terminal namespace of its own holding `termIf` at `terminalAddress`.
    bool AddCable(const QString& pcIf, const QString& pcAddress, const QString& gateway, const QString& termIf,
                  const QString& terminalAddress, QString& why)
    {
        Cable c{pcIf, QStringLiteral("%1-t%2").arg(prefix_).arg(cables.size()), termIf, pcAddress};
        if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), c.termNs}, &why))
            return false;
        cables << c;
        QList<QStringList> steps = {
            {QStringLiteral("link"), QStringLiteral("add"), pcIf, QStringLiteral("netns"), pcNs,
             QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), termIf,
             QStringLiteral("netns"), c.termNs},
            {QStringLiteral("-n"), c.termNs, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
             QStringLiteral("up")},
            {QStringLiteral("-n"), c.termNs, QStringLiteral("address"), QStringLiteral("add"), terminalAddress,
             QStringLiteral("dev"), termIf},
            {QStringLiteral("-n"), c.termNs, QStringLiteral("link"), QStringLiteral("set"), termIf,
             QStringLiteral("up")},
        };
        if (!pcAddress.isEmpty())
            steps << QStringList{QStringLiteral("-n"), pcNs, QStringLiteral("address"), QStringLiteral("add"),
                                 pcAddress, QStringLiteral("dev"), pcIf};
        steps << QStringList{QStringLiteral("-n"), pcNs, QStringLiteral("link"), QStringLiteral("set"), pcIf,
                             QStringLiteral("up")};
        if (!gateway.isEmpty())
            steps << QStringList{QStringLiteral("-n"), pcNs, QStringLiteral("route"), QStringLiteral("add"),
                                 QStringLiteral("default"), QStringLiteral("via"), gateway, QStringLiteral("dev"),
                                 pcIf};
        for (const auto& step : steps)
            if (!Ip(step, &why))
                return false;
        return true;
    }

    // The IPv4 addresses of a link in the PC namespace as "a.b.c.d/p", space-separated.
    QString Addresses(const QString& pcIf) const
    {
        QStringList out;
        for (const QString& line : AddressDetails(pcIf).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            const int inet = words.indexOf(QStringLiteral("inet"));
            if (inet >= 0 && inet + 1 < words.size())
                out << words.at(inet + 1);
        }
        return out.join(QLatin1Char(' '));
    }
    // The addresses of a link in the PC namespace as "ip -o" prints them (flags and lifetimes included).
    QString AddressDetails(const QString& pcIf) const
    {
        return Exec(pcNs, {QStringLiteral("ip"), QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("address"),
                           QStringLiteral("show"), QStringLiteral("dev"), pcIf});
    }
    QString Routes() const
    {
        return Exec(pcNs, {QStringLiteral("ip"), QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show")});
    }
    QString Resolver() const { return ReadText(ResolverPath(pcNs)); }
    // Links, IPv4 addresses, routes and the resolver file of the PC namespace: its whole network as a
    // test compares it before and after. What the far end decides (whether a terminal is plugged in right
    // now) and which namespace holds the far end are left out.
    QString PcNetwork() const
    {
        static const QRegularExpression farEnd(
            QStringLiteral(" link-netns(id)? [^ \\n]*|,?LOWER_UP|NO-CARRIER,?|state [A-Z]+ | linkdown"));
        QString network = Exec(pcNs, {QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("link")});
        network += Exec(pcNs, {QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("address")});
        network += Routes();
        network.remove(farEnd);
        return network + Resolver();
    }
    bool SetTerminalLink(int cable, bool up) const
    {
        return Ip({QStringLiteral("-n"), cables.at(cable).termNs, QStringLiteral("link"), QStringLiteral("set"),
                   cables.at(cable).termIf, up ? QStringLiteral("up") : QStringLiteral("down")});
    }
    QStringList InPc(const QString& program, const QStringList& arguments) const
    {
        return In(pcNs, program, arguments);
    }
    QStringList InTerminal(int cable, const QString& program, const QStringList& arguments) const
    {
        return In(cables.at(cable).termNs, program, arguments);
    }
    const QString& Prefix() const { return prefix_; }

    QString pcNs;
    QList<Cable> cables;

    // Ends the processes inside a namespace, then removes it (a namespace that still holds a process
    // outlives its name).
    static void Remove(const QString& ns)
    {
        for (int pid : Pids(ns))
            ::kill(pid, SIGKILL);
        Ip({QStringLiteral("netns"), QStringLiteral("delete"), ns});
        QDir(QStringLiteral("/etc/netns/") + ns).removeRecursively();
    }

private:
    QString prefix_;
    bool made_ = false;
};

} // namespace Netns
