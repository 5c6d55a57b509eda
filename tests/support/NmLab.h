#pragma once

#include "Netns.h"
#include "ProcessRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// A real NetworkManager with a system bus of its own, confined to a virtual cable of the test's own: the
// daemon runs inside the cable's PC namespace and in a private mount namespace whose /run,
// /var/lib/NetworkManager, /etc/NetworkManager and /etc/resolv.conf are folders of the test; its
// configuration manages the cable's PC end and nothing else. Clients reach it from the PC namespace
// through Environment(). The daemon, the bus and both namespaces are gone when the lab goes; a lab left
// by a test process that was killed is swept by the next lab made.
class NmLab
{
public:
    static constexpr const char* PcIf = "kmlan0";
    static constexpr const char* TermIf = "kmterm0";
    static constexpr const char* Tag = "kmnm";
    static constexpr const char* ProfileId = "kmwired";
    static constexpr const char* ProfileUuid = "5b1f2d1a-6c3e-4b7a-9e2d-0a1b2c3d4e5f";
    static constexpr const char* ResolverText = "nameserver 10.9.8.53\n";

    enum class Profile {
        Static,      // 10.9.8.7/24 and 10.9.9.7/24, gateway 10.9.8.1, DNS 10.9.8.53 and 10.9.8.54
        Dhcp,        // DHCP from udhcpd on the far end (10.9.8.0/24), with a fixed DNS server 10.9.8.53
        Unconnected, // managed, no profile
        Unmanaged,   // the adapter is not the daemon's
    };

    struct Options
    {
        Profile profile = Profile::Static;
        bool authPolkit = false; // true with no polkit daemon: a user without the right
        bool desktopPing = true; // every group may open unprivileged ICMP sockets, as on a desktop
        QString terminal = QStringLiteral("192.168.1.1/24"); // the far end's address
    };

    explicit NmLab(Options options)
        : options_(options)
        , lab_(QString::fromLatin1(Tag))
    {
        SweepStale();
        state_ = QStringLiteral("/tmp/%1").arg(lab_.Prefix());
    }
    ~NmLab()
    {
        Stop();
        if (dhcp_) {
            dhcp_->kill();
            dhcp_->waitForFinished(5000);
        }
        // The lab's namespaces go with Netns::Lab; the mounts went with the daemon's mount namespace.
        QDir(state_).removeRecursively();
    }
    NmLab(const NmLab&) = delete;
    NmLab& operator=(const NmLab&) = delete;

    // Why these tests cannot run here, empty when they can.
    static QString Unavailable()
    {
        QString why;
        if (!Netns::Available(why))
            return why;
        for (const char* program : {"NetworkManager", "nmcli", "dbus-daemon", "unshare", "setpriv"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(program),
                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                QStringLiteral("/sbin"), QStringLiteral("/bin")})
                    .isEmpty())
                return QStringLiteral("%1 is not installed (apt-get install network-manager dbus, where no "
                                      "systemd runs; see the README)")
                    .arg(QString::fromLatin1(program));
        return QString();
    }

    // Makes the cable, the daemon's folders and configuration, starts the bus and the daemon, and waits
    // until the daemon has the adapter in the state the profile leads to.
    bool Start(QString& why)
    {
        if (!lab_.Create(ResolverText, why))
            return false;
        if (!lab_.AddCable(QString::fromLatin1(PcIf), QString(), QString(), QString::fromLatin1(TermIf),
                           options_.terminal, why))
            return false;
        pcNs = lab_.pcNs;
        termNs = lab_.cables.first().termNs;
        // A desktop lets every group open unprivileged ICMP sockets; a new namespace lets none.
        int status = -1;
        Netns::Exec(pcNs,
                    {QStringLiteral("sysctl"), QStringLiteral("-qw"),
                     options_.desktopPing ? QStringLiteral("net.ipv4.ping_group_range=0 2147483647")
                                          : QStringLiteral("net.ipv4.ping_group_range=1 0")},
                    &status);
        if (status != 0) {
            why = QStringLiteral("cannot set ping_group_range in ") + pcNs;
            return false;
        }
        if (options_.profile == Profile::Dhcp && !StartDhcpServer(why))
            return false;
        if (!WriteState(why))
            return false;
        // Never in this machine's own network namespace: only in the lab's, which must exist by its name.
        if (pcNs.isEmpty() || !Netns::Named(pcNs).contains(pcNs)) {
            why = QStringLiteral("the lab's namespace is missing; the daemon is not started");
            return false;
        }
        daemon_ = std::make_unique<QProcess>();
        daemon_->setProcessChannelMode(QProcess::MergedChannels);
        // setpriv gives the script a parent-death signal: a test process that is killed takes it along,
        // and with it the bus and the daemon.
        daemon_->start(QStringLiteral("setpriv"),
                       {QStringLiteral("--pdeathsig"), QStringLiteral("KILL"), QStringLiteral("ip"),
                        QStringLiteral("netns"), QStringLiteral("exec"), pcNs, QStringLiteral("unshare"),
                        QStringLiteral("--mount"), QStringLiteral("--uts"), QStringLiteral("--propagation"),
                        QStringLiteral("private"), QStringLiteral("sh"),
                        QStringLiteral(KM_SOURCE_DIR "/tests/support/nm-confined.sh"), state_});
        if (!daemon_->waitForStarted(5000)) {
            why = QStringLiteral("the daemon's script did not start");
            return false;
        }
        QString said;
        while (!said.contains(QStringLiteral("started")) && daemon_->waitForReadyRead(10000))
            said += QString::fromLocal8Bit(daemon_->readAll());
        if (!said.contains(QStringLiteral("started"))) {
            why = QStringLiteral("NetworkManager did not start: ") + said + Log();
            return false;
        }
        const int wanted = options_.profile == Profile::Unmanaged     ? 10
                           : options_.profile == Profile::Unconnected ? 30
                                                                      : 100;
        if (!WaitFor([&] { return DeviceState() == wanted; }, 20000)) {
            why = QStringLiteral("the daemon did not bring %1 to state %2 (it is %3): ")
                      .arg(QString::fromLatin1(PcIf))
                      .arg(wanted)
                      .arg(DeviceState()) +
                  Log();
            return false;
        }
        if (options_.profile == Profile::Dhcp &&
            !WaitFor([&] { return Addresses().startsWith(QStringLiteral("10.9.8.")); }, 20000)) {
            why = QStringLiteral("no DHCP lease on the adapter: ") + Addresses();
            return false;
        }
        return true;
    }

    // Ends the daemon and the bus (the lab's namespaces stay until the lab goes).
    void Stop()
    {
        if (daemon_ && daemon_->state() != QProcess::NotRunning) {
            daemon_->terminate();
            if (!daemon_->waitForFinished(5000)) {
                daemon_->kill();
                daemon_->waitForFinished(5000);
            }
        }
        daemon_.reset();
        if (!pcNs.isEmpty())
            WaitFor([&] { return Netns::Pids(pcNs).isEmpty() || OnlyZombies(pcNs); }, 5000);
    }

    // The environment a client of the daemon needs (a test adds its own to it).
    QStringList Environment() const { return {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=unix:path=") + BusSocket()}; }
    QString BusSocket() const { return state_ + QStringLiteral("/run/dbus/system_bus_socket"); }

    // nmcli inside the PC namespace as root: its output, or a null string when it failed.
    QString Nmcli(const QStringList& arguments, int* status = nullptr) const
    {
        return Netns::Exec(
            pcNs, QStringList{QStringLiteral("env")} + Environment() + QStringList{QStringLiteral("nmcli")} + arguments,
            status);
    }
    // The GENERAL.STATE number of the adapter, 0 when the daemon gave none.
    int DeviceState() const
    {
        return Nmcli({QStringLiteral("-g"), QStringLiteral("GENERAL.STATE"), QStringLiteral("device"),
                      QStringLiteral("show"), QString::fromLatin1(PcIf)})
            .section(QLatin1Char(' '), 0, 0)
            .toInt();
    }
    // The stored profile as the daemon shows it, every setting. Left out: the time of its last
    // activation, which the daemon keeps apart from the profile (its timestamps file) and moves on its own,
    // and what the active connection shows beside the settings.
    QString StoredProfile() const
    {
        QStringList lines =
            Nmcli({QStringLiteral("-t"), QStringLiteral("-f"),
                   QStringLiteral("connection,802-3-ethernet,ipv4,ipv6,proxy"), QStringLiteral("connection"),
                   QStringLiteral("show"), QStringLiteral("uuid"), QString::fromLatin1(ProfileUuid)})
                .split(QLatin1Char('\n'));
        lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("connection.timestamp:")); });
        return lines.join(QLatin1Char('\n'));
    }
    // The profile's keyfile, byte for byte.
    QByteArray Keyfile() const
    {
        QFile f(KeyfilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QString KeyfilePath() const
    {
        return state_ + QStringLiteral("/etc/system-connections/") + QString::fromLatin1(ProfileId) +
               QStringLiteral(".nmconnection");
    }
    // The adapter's IPv4 addresses "a.b.c.d/p ..." in the kernel's order.
    QString Addresses() const { return lab_.Addresses(QString::fromLatin1(PcIf)); }
    QString AddressDetails() const { return lab_.AddressDetails(QString::fromLatin1(PcIf)); }
    QString Routes() const { return lab_.Routes(); }
    // The argument list of `ip` that runs `program args` inside the PC namespace.
    QStringList InPc(const QString& program, const QStringList& arguments) const
    {
        return lab_.InPc(program, arguments);
    }
    // The far end stops answering DHCP (as a terminal without a DHCP server would).
    void StopDhcpServer()
    {
        if (dhcp_) {
            dhcp_->kill();
            dhcp_->waitForFinished(5000);
        }
    }
    // What the DHCP server on the far end has said so far.
    QString DhcpLog()
    {
        if (dhcp_)
            dhcpLog_ += QString::fromLocal8Bit(dhcp_->readAll());
        return dhcpLog_;
    }
    // How many times the daemon has applied settings to a running device so far ("device modify" and
    // "device reapply" alike), from its audit lines.
    int Reapplies() const
    {
        return Netns::ReadText(state_ + QStringLiteral("/nm.log")).count(QStringLiteral("op=\"device-reapply\""));
    }
    QString Log() const { return Netns::ReadText(state_ + QStringLiteral("/nm.log")).right(3000); }
    const QString& State() const { return state_; }
    const QString& Prefix() const { return lab_.Prefix(); }
    bool DaemonRunning() const { return daemon_ && daemon_->state() == QProcess::Running; }
    qint64 DaemonScriptPid() const { return daemon_ ? daemon_->processId() : 0; }

    // Waits (real time, for the daemon) until `done` holds or `ms` have passed.
    template <typename F> static bool WaitFor(F done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // Namespaces and state folders of labs whose test process no longer runs (it was killed before its
    // lab could go): removed, with whatever still runs inside.
    static void SweepStale()
    {
        const QString tag = QString::fromLatin1(Tag) + QLatin1Char('-');
        for (const QString& ns : Netns::Named(tag))
            if (!Alive(ns.mid(tag.size()).section(QLatin1Char('x'), 0, 0).toInt()))
                Netns::Lab::Remove(ns);
        for (const QString& dir : QDir(QStringLiteral("/tmp")).entryList({tag + QLatin1Char('*')}, QDir::Dirs))
            if (!Alive(dir.mid(tag.size()).section(QLatin1Char('x'), 0, 0).toInt()))
                QDir(QStringLiteral("/tmp/") + dir).removeRecursively();
    }

    QString pcNs, termNs;

private:
    static bool Alive(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }
    // Killed processes the namespace still lists until their parent collects them.
    static bool OnlyZombies(const QString& ns)
    {
        for (int pid : Netns::Pids(ns)) {
            const QString stat = Netns::ReadText(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat != QStringLiteral("<none>") &&
                stat.section(QLatin1Char(')'), 1).trimmed().left(1) != QLatin1Char('Z'))
                return false;
        }
        return true;
    }

    bool StartDhcpServer(QString& why)
    {
        const QString conf = state_ + QStringLiteral("/udhcpd.conf");
        QDir().mkpath(state_);
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly)) {
            why = QStringLiteral("cannot write ") + conf;
            return false;
        }
        f.write(QStringLiteral("start 10.9.8.100\nend 10.9.8.120\ninterface %1\nlease_file %2/udhcpd.leases\n"
                               "option subnet 255.255.255.0\noption router 10.9.8.1\noption dns 10.9.8.1\n"
                               "option lease 600\n")
                    .arg(QString::fromLatin1(TermIf), state_)
                    .toUtf8());
        f.close();
        QFile(state_ + QStringLiteral("/udhcpd.leases")).open(QIODevice::WriteOnly);
        // The far end gets a second address in the lease subnet and serves from it; it lives and dies with
        // the terminal namespace.
        if (!Netns::Ip({QStringLiteral("-n"), termNs, QStringLiteral("address"), QStringLiteral("add"),
                        QStringLiteral("10.9.8.1/24"), QStringLiteral("dev"), QString::fromLatin1(TermIf)},
                       &why))
            return false;
        dhcp_ = std::make_unique<QProcess>();
        dhcp_->setProcessChannelMode(QProcess::MergedChannels);
        dhcp_->start(QStringLiteral("ip"), lab_.InTerminal(0, QStringLiteral("busybox"),
                                                           {QStringLiteral("udhcpd"), QStringLiteral("-f"), conf}));
        if (!dhcp_->waitForStarted(5000)) {
            why = QStringLiteral("busybox udhcpd did not start");
            return false;
        }
        return true;
    }

    bool Write(const QString& path, const QByteArray& bytes, int mode, QString& why) const
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            why = QStringLiteral("cannot write ") + path;
            return false;
        }
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
        return true;
    }

    bool WriteState(QString& why)
    {
        for (const char* sub : {"run", "lib", "etc/system-connections", "etc/conf.d"})
            QDir().mkpath(state_ + QLatin1Char('/') + QLatin1String(sub));
        // A normal user reaches the bus socket below these.
        for (const char* sub : {"", "/run"})
            ::chmod(QFile::encodeName(state_ + QLatin1String(sub)).constData(), 0755);
        const QByteArray conf = QStringLiteral("[main]\nplugins=keyfile\nno-auto-default=*\ndns=none\n"
                                               "rc-manager=unmanaged\nhostname-mode=none\nauth-polkit=%1\n\n"
                                               "[keyfile]\nunmanaged-devices=%2\n\n[connectivity]\nenabled=false\n")
                                    .arg(options_.authPolkit ? QStringLiteral("true") : QStringLiteral("false"),
                                         options_.profile == Profile::Unmanaged
                                             ? QStringLiteral("*")
                                             : QStringLiteral("except:interface-name:") + QString::fromLatin1(PcIf))
                                    .toUtf8();
        if (!Write(state_ + QStringLiteral("/etc/NetworkManager.conf"), conf, 0644, why) ||
            !Write(state_ + QStringLiteral("/resolv.conf"), ResolverText, 0644, why))
            return false;
        QByteArray profile =
            QStringLiteral("[connection]\nid=%1\nuuid=%2\ntype=ethernet\ninterface-name=%3\n\n")
                .arg(QString::fromLatin1(ProfileId), QString::fromLatin1(ProfileUuid), QString::fromLatin1(PcIf))
                .toUtf8();
        if (options_.profile == Profile::Static)
            profile += "[ipv4]\nmethod=manual\naddress1=10.9.8.7/24,10.9.8.1\naddress2=10.9.9.7/24\n"
                       "dns=10.9.8.53;10.9.8.54;\n\n[ipv6]\nmethod=ignore\n";
        else
            profile += "[ipv4]\nmethod=auto\ndns=10.9.8.53;\n\n[ipv6]\nmethod=ignore\n";
        if ((options_.profile == Profile::Static || options_.profile == Profile::Dhcp) &&
            !Write(KeyfilePath(), profile, 0600, why))
            return false;
        // The machine's system bus configuration without service folders, so that nothing (polkit, the
        // dispatcher) is started on demand, and without its user switch, so that the parent-death signal
        // holds.
        QFile system(QStringLiteral("/usr/share/dbus-1/system.conf"));
        if (!system.open(QIODevice::ReadOnly)) {
            why = QStringLiteral("no /usr/share/dbus-1/system.conf (dbus is not installed)");
            return false;
        }
        QString bus = QString::fromUtf8(system.readAll());
        for (const char* drop : {"<standard_system_servicedirs/>", "<fork/>", "<syslog/>", "<user>messagebus</user>"})
            bus.remove(QString::fromLatin1(drop));
        static const QRegularExpression dropped(
            QStringLiteral("<servicehelper>[^<]*</servicehelper>|"
                           "<pidfile>[^<]*</pidfile>|<servicedir>[^<]*</servicedir>"));
        bus.remove(dropped);
        bus.replace(QStringLiteral("<includedir>system.d</includedir>"),
                    QStringLiteral("<includedir>/usr/share/dbus-1/system.d</includedir>"));
        return Write(state_ + QStringLiteral("/system-bus.conf"), bus.toUtf8(), 0644, why);
    }

    Options options_;
    Netns::Lab lab_;
    QString state_;
    std::unique_ptr<QProcess> dhcp_;
    QString dhcpLog_;
    std::unique_ptr<QProcess> daemon_;
};
