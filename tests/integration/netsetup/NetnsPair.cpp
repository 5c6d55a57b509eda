/*
 * Builds a virtual cable between two network namespaces by running the ip command, reads back the
 * state of the PC end and removes it all at the end. The constructor only chooses names; Create
 * does the work and has to succeed before the other methods are of use. The kernel and the folder
 * under /etc/netns hold the real state, and the object keeps just the names, the terminal's
 * address and whether there is something to remove.
 */
#include "NetnsPair.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <unistd.h>

namespace {
// Runs ip and waits for it, up to 5 seconds to start and 20 to finish. True means exit code 0. The
// error text is set only on failure, and the merged channels put ip's own message into it.
bool Ip(const QStringList& args, QString* error = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    // After a timeout p is destroyed on return, which kills an ip that is still running.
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

QString ResolverPath(const QString& ns)
{
    return QStringLiteral("/etc/netns/%1/resolv.conf").arg(ns);
}
} // namespace

// The process id keeps parallel runs apart and the serial keeps pairs within one process apart. In
// process 1234 the first pair gets kmtest-pc-1234x0 and kmtest-term-1234x0, the second ends in
// 1234x1.
NetnsPair::NetnsPair(const QString& terminalAddress)
    : terminalAddress_(terminalAddress)
{
    static std::atomic<int> serial{0};
    const QString tag = QStringLiteral("%1x%2").arg(getpid()).arg(serial++);
    pcNs = QStringLiteral("kmtest-pc-") + tag;
    termNs = QStringLiteral("kmtest-term-") + tag;
}

// Stops at the first step that fails, with the reason in why. What was built by then stays until
// the destructor removes it.
bool NetnsPair::Create(QString& why)
{
    if (geteuid() != 0) {
        why = QStringLiteral("network namespaces need root");
        return false;
    }
    if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), pcNs}, &why))
        return false;
    // Set as soon as the first namespace exists, so a failure further down is still cleaned up. If
    // that first add fails, the destructor leaves a namespace of the same name alone.
    made_ = true;
    if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), termNs}, &why))
        return false;
    // The resolver file "ip netns exec" mounts over /etc/resolv.conf inside the PC namespace.
    QDir().mkpath(QStringLiteral("/etc/netns/") + pcNs);
    QFile resolver(ResolverPath(pcNs));
    if (!resolver.open(QIODevice::WriteOnly) || resolver.write(ResolverText) < 0) {
        why = QStringLiteral("cannot write ") + ResolverPath(pcNs);
        return false;
    }
    resolver.close();
    // Both ends are made straight inside their namespaces.
    const QStringList steps[] = {
        {QStringLiteral("link"), QStringLiteral("add"), QString::fromLatin1(PcIf), QStringLiteral("netns"), pcNs,
         QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
         QString::fromLatin1(TermIf), QStringLiteral("netns"), termNs},
        {QStringLiteral("-n"), pcNs, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
         QStringLiteral("up")},
        {QStringLiteral("-n"), pcNs, QStringLiteral("address"), QStringLiteral("add"), QStringLiteral("10.9.8.7/24"),
         QStringLiteral("dev"), QString::fromLatin1(PcIf)},
        {QStringLiteral("-n"), pcNs, QStringLiteral("link"), QStringLiteral("set"), QString::fromLatin1(PcIf),
         QStringLiteral("up")},
        {QStringLiteral("-n"), pcNs, QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"),
         QStringLiteral("via"), QStringLiteral("10.9.8.1"), QStringLiteral("dev"), QString::fromLatin1(PcIf)},
        {QStringLiteral("-n"), termNs, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
         QStringLiteral("up")},
        {QStringLiteral("-n"), termNs, QStringLiteral("address"), QStringLiteral("add"), terminalAddress_,
         QStringLiteral("dev"), QString::fromLatin1(TermIf)},
        {QStringLiteral("-n"), termNs, QStringLiteral("link"), QStringLiteral("set"), QString::fromLatin1(TermIf),
         QStringLiteral("up")},
    };
    for (const auto& step : steps)
        if (!Ip(step, &why))
            return false;
    return true;
}

NetnsPair::~NetnsPair()
{
    if (!made_)
        return;
    // Removing the namespaces removes the veth pair with them.
    Ip({QStringLiteral("netns"), QStringLiteral("delete"), pcNs});
    // Results are ignored, as this namespace may not exist when Create stopped early.
    Ip({QStringLiteral("netns"), QStringLiteral("delete"), termNs});
    // Deleting a namespace leaves its folder under /etc/netns behind, so it is removed separately.
    QDir(QStringLiteral("/etc/netns/") + pcNs).removeRecursively();
}

// Returns stdout, or an empty string on any failure. A successful command may print nothing too,
// so a caller who must tell them apart passes status: the exit code, or -1 when the command
// crashed, did not start or ran out of time.
QString NetnsPair::Exec(const QString& ns, const QStringList& command, int* status)
{
    if (status)
        *status = -1;
    QProcess p;
    p.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + command);
    if (!p.waitForStarted(5000) || !p.waitForFinished(20000))
        return QString();
    if (status)
        *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString NetnsPair::PcAddresses() const
{
    QStringList out;
    const QString text =
        Exec(pcNs, {QStringLiteral("ip"), QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("address"),
                    QStringLiteral("show"), QStringLiteral("dev"), QString::fromLatin1(PcIf)});
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        const int inet = words.indexOf(QStringLiteral("inet"));
        if (inet >= 0 && inet + 1 < words.size())
            out << words.at(inet + 1);
    }
    return out.join(QLatin1Char(' '));
}

QString NetnsPair::PcRoutes() const
{
    return Exec(pcNs, {QStringLiteral("ip"), QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show")});
}

// Reads the file from outside the namespace. A file that cannot be opened looks the same as an
// empty one.
QString NetnsPair::PcResolver() const
{
    QFile f(ResolverPath(pcNs));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// Taking one end of a veth pair down makes the other lose its carrier, so the PC sees an unplugged
// cable while its own settings are untouched.
bool NetnsPair::SetTerminalLink(bool up) const
{
    return Ip({QStringLiteral("-n"), termNs, QStringLiteral("link"), QStringLiteral("set"), QString::fromLatin1(TermIf),
               up ? QStringLiteral("up") : QStringLiteral("down")});
}

// Only builds the arguments; the caller starts "ip" with them.
QStringList NetnsPair::InPc(const QString& program, const QStringList& arguments) const
{
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), pcNs, program} + arguments;
}

// A limited lifetime is what makes the kernel list the address as dynamic, and the address
// disappears when it runs out. Flushing also drops the default route, so it is added again last. A
// failure midway leaves the adapter without an address or route.
bool NetnsPair::MakePcAddressDynamic(int seconds) const
{
    const QString dev = QString::fromLatin1(PcIf);
    return Ip({QStringLiteral("-n"), pcNs, QStringLiteral("address"), QStringLiteral("flush"), QStringLiteral("dev"),
               dev}) &&
           Ip({QStringLiteral("-n"), pcNs, QStringLiteral("address"), QStringLiteral("add"),
               QStringLiteral("10.9.8.7/24"), QStringLiteral("dev"), dev, QStringLiteral("valid_lft"),
               QString::number(seconds), QStringLiteral("preferred_lft"), QString::number(seconds)}) &&
           Ip({QStringLiteral("-n"), pcNs, QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"),
               QStringLiteral("via"), QStringLiteral("10.9.8.1"), QStringLiteral("dev"), dev});
}

// Unlike PcAddresses, keeps the whole line, including the dynamic flag and the lifetimes.
QString NetnsPair::PcAddressDetails() const
{
    return Exec(pcNs, {QStringLiteral("ip"), QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("address"),
                       QStringLiteral("show"), QStringLiteral("dev"), QString::fromLatin1(PcIf)});
}

// The setting belongs to the network namespace, so the machine's own value does not change. It
// lets processes whose group is in the range open ICMP echo sockets without root.
bool NetnsPair::AllowUnprivilegedPing() const
{
    int status = -1;
    Exec(pcNs,
         {QStringLiteral("sysctl"), QStringLiteral("-w"), QStringLiteral("net.ipv4.ping_group_range=0 2147483647")},
         &status);
    return status == 0;
}
