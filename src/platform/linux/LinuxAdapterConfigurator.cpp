#include "platform/linux/LinuxAdapterConfigurator.h"
#include "platform/EventServing.h"

#include "platform/linux/AtomicFile.h"
#include "platform/linux/LinuxNetInfo.h"
#include "platform/linux/NmcliQuery.h"
#include "platform/ProcessRunner.h"
#include "core/diag/Diag.h"
#include "core/diag/SafeFile.h"
#include "core/netsetup/ResolvConf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

LinuxAdapterConfigurator::LinuxAdapterConfigurator(QString resolvConf)
    : resolvConf_(std::move(resolvConf))
{
    // systemd-resolved keeps the file as a link to its own; it takes DNS servers per adapter instead.
    const QString target = QFileInfo(resolvConf_).symLinkTarget();
    // Both conditions must hold: without resolvectl the DNS server could not be set per adapter,
    // so the resolver file is edited even when it is systemd-resolved's link.
    iproute_.SetUseResolved(target.contains(QStringLiteral("/run/systemd/resolve/")) &&
                            !QStandardPaths::findExecutable(QStringLiteral("resolvectl")).isEmpty());
}

// Answers from backends_ once an adapter is known, so a connection that comes up or goes down
// later does not switch the backend between a change and its restore.
LinuxAdapterConfigurator::Backend LinuxAdapterConfigurator::BackendFor(const QString& adapterName)
{
    if (const auto it = backends_.constFind(adapterName); it != backends_.constEnd())
        return *it;
    // Only state 100 selects nmcli. State 30, for example, selects iproute2 and also enters
    // managedUnconnected_, from which MissingPermission picks its advice; 0, used when
    // NetworkManager is not running, selects iproute2 alone.
    const int state = NmcliQuery::Running() ? NmcliQuery::State(adapterName) : 0;
    const Backend backend = state == 100 ? Backend::Nmcli : Backend::Iproute;
    if (state > 10 && state < 100)
        managedUnconnected_.insert(adapterName);
    WriteLog(QStringLiteral("adapter %1: %2")
                 .arg(adapterName, backend == Backend::Nmcli ? QStringLiteral("nmcli") : QStringLiteral("iproute2")));
    backends_.insert(adapterName, backend);
    return backend;
}

AdapterConfigurator::Result LinuxAdapterConfigurator::Run(const NetCommandList& commands)
{
    QString failure;
    const Result r = ProcessRunner::RunAll(commands, &failure);
    // A later failure does not overwrite an earlier one, since the first is usually the cause;
    // failure_ therefore has to be cleared at the start of a new operation.
    if (r != Result::Ok && failure_.isEmpty())
        failure_ = failure;
    return r;
}

namespace {

// Whether the process may change adapters: CAP_NET_ADMIN (bit 12) in its effective capabilities.
bool MayAdministerNetwork()
{
    QByteArray status;
    if (!SafeFile::Read(QStringLiteral("/proc/self/status"), 64 * 1024, status))
        return false;
    // The value after the 7 characters of "CapEff:" is a hexadecimal mask: 0000000000001000
    // shifted right by 12 leaves 1, so the capability is present. An unreadable file or a missing
    // line counts as not permitted.
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("CapEff:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> 12) & 1;
    return false;
}

} // namespace

QString LinuxAdapterConfigurator::MissingPermission(const SIfcInfo& adapter)
{
    if (BackendFor(adapter.AdapterName) == Backend::Nmcli) {
        // Asked before anything changes: a refused change would otherwise surface only as a terminal
        // that does not answer. "auth" is a desktop session's polkit agent asking for a password.
        const QString answer = NmcliQuery::NetworkControl();
        WriteLog(QStringLiteral("NetworkManager network-control: ") +
                 (answer.isEmpty() ? QStringLiteral("-") : answer));
        if (answer == QStringLiteral("yes") || answer == QStringLiteral("auth"))
            return QString();
        return QStringLiteral("NetworkManager не разрешает этому пользователю изменять сетевые настройки (право "
                              "network-control: %1), поэтому настройки адаптера %2 изменить нельзя.\n\n"
                              "Запустите программу через pkexec (например, pkexec %3) или попросите администратора "
                              "дать вам это право.")
            .arg(answer.isEmpty() ? QStringLiteral("нет ответа") : answer, adapter.AdapterName,
                 QCoreApplication::applicationName());
    }
    if (MayAdministerNetwork())
        return QString();
    // NetworkManager has the adapter but no connection on it to change: the way out differs.
    if (managedUnconnected_.contains(adapter.AdapterName))
        return QStringLiteral("Адаптер %1 под управлением NetworkManager, но на нём нет активного подключения, а "
                              "изменить его настройки без подключения могут только права администратора (root).\n\n"
                              "Подключите адаптер в NetworkManager (например, nmcli device connect %1) или запустите "
                              "программу через pkexec (например, pkexec %2).")
            .arg(adapter.AdapterName, QCoreApplication::applicationName());
    return QStringLiteral("Адаптером %1 не управляет NetworkManager, а изменить его настройки без него могут только "
                          "права администратора (root).\n\nЗапустите программу через pkexec (например, pkexec %2) "
                          "или передайте адаптер под управление NetworkManager.")
        .arg(adapter.AdapterName, QCoreApplication::applicationName());
}

AdapterConfigurator::Result LinuxAdapterConfigurator::SetAddress(const SIfcInfo& adapter, const QString& ip,
                                                                 const QString& mask, const QString& gateway)
{
    failure_.clear();
    if (BackendFor(adapter.AdapterName) == Backend::Nmcli) {
        const Result r = Run(nmcli_.SetAddress(adapter, ip, mask, gateway));
        return r == Result::Ok ? NmcliChangeShows(adapter.AdapterName, ip, mask) : r;
    }
    TakeIprouteSnapshot(adapter);
    return Run(iproute_.SetAddress(adapter, ip, mask, gateway));
}

bool LinuxAdapterConfigurator::ChangesAsAWhole(const SIfcInfo& adapter)
{
    return BackendFor(adapter.AdapterName) == Backend::Nmcli;
}

AdapterConfigurator::Result LinuxAdapterConfigurator::SetAddressAndDns(const SIfcInfo& adapter, const QString& ip,
                                                                       const QString& mask, const QString& gateway,
                                                                       const QString& dns)
{
    if (BackendFor(adapter.AdapterName) != Backend::Nmcli)
        return AdapterConfigurator::SetAddressAndDns(adapter, ip, mask, gateway, dns);
    failure_.clear();
    const Result r = Run(nmcli_.SetAddressAndDns(adapter, ip, mask, gateway, dns));
    refusedWhole_ = r != Result::Ok;
    return r == Result::Ok ? NmcliChangeShows(adapter.AdapterName, ip, mask) : r;
}

AdapterConfigurator::Result LinuxAdapterConfigurator::NmcliChangeShows(const QString& adapterName, const QString& ip,
                                                                       const QString& mask)
{
    // nmcli can end with status 0 while NetworkManager refused or never applied the change (a policy
    // agent, a wrapper, a profile it rebuilt): the adapter itself must carry the address, else the
    // reachability check would blame the cable.
    const int prefix = AdapterCommands::PrefixLength(mask);
    if (CarriesAddress(adapterName, ip, prefix))
        return Result::Ok;
    failure_ = QStringLiteral("NetworkManager сообщил об успехе, но адрес %1/%2 на адаптере %3 не появился")
                   .arg(ip)
                   .arg(prefix)
                   .arg(adapterName);
    WriteLog(failure_);
    return Result::Failed;
}

AdapterConfigurator::Result LinuxAdapterConfigurator::ReapplyProfile(const QString& adapterName)
{
    failure_.clear();
    backends_.insert(adapterName, Backend::Nmcli);
    const Result r = Run(nmcli_.Reapply(adapterName));
    if (r != Result::Ok)
        return r;
    NmcliQuery::Profile profile;
    if (!NmcliQuery::ActiveProfile(adapterName, profile)) {
        failure_ = QStringLiteral("NetworkManager shows no profile of an active connection on ") + adapterName;
        WriteLog(failure_);
        return Result::Failed;
    }
    // Done only when the link carries what the profile gives it: the daemon answers before it has applied
    // everything, and a DHCP lease takes longer still.
    const bool dhcp = profile.method == QStringLiteral("auto");
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int ifindex = -1;
        for (const auto& i : LinuxNetInfo::Interfaces())
            if (i.name == adapterName)
                ifindex = i.ifindex;
        QList<LinuxNetInfo::Address> all;
        QStringList missing = profile.addresses;
        QStringList foreign; // permanent addresses the profile does not give: a change still applied
        bool lease = false;
        if (ifindex >= 0 && LinuxNetInfo::Addresses(all))
            for (const auto& a : all) {
                if (a.ifindex != ifindex)
                    continue;
                const QString cidr = QStringLiteral("%1/%2").arg(a.address).arg(a.prefix);
                if (missing.removeAll(cidr) > 0)
                    continue;
                if (a.dynamic)
                    lease = true;
                else
                    foreign << cidr;
            }
        const bool settled = missing.isEmpty() && foreign.isEmpty();
        if (settled && (!dhcp || lease))
            return Result::Ok;
        const qint64 limit = dhcp && settled ? qMax(addressWaitMs_, DhcpLeaseWaitMs) : addressWaitMs_;
        if (waited.elapsed() >= limit) {
            if (settled) {
                // The settings are back; whether a DHCP server answers on this cable is not ours to wait for.
                WriteLog(QStringLiteral("%1: back on DHCP, no lease yet").arg(adapterName));
                return Result::Ok;
            }
            failure_ = QStringLiteral("NetworkManager applied the profile again, but %1 %2")
                           .arg(adapterName, missing.isEmpty()
                                                 ? QStringLiteral("still carries ") + foreign.join(QLatin1Char(' '))
                                                 : QStringLiteral("lacks ") + missing.join(QLatin1Char(' ')));
            WriteLog(failure_);
            return Result::Failed;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

void LinuxAdapterConfigurator::HandBackToNetworkManager(const QString& adapterName)
{
    // NetworkManager takes the addresses the change put beside it for a connection of its own and keeps
    // that connection after they are gone: the device would stay "connected (externally)" instead of as
    // it was. Let go and taken again, the device is looked at afresh; it leaves the addresses alone.
    if (!NmcliQuery::Running() || !NmcliQuery::External(adapterName))
        return;
    WriteLog(QStringLiteral("%1: handed back to NetworkManager").arg(adapterName));
    for (const char* managed : {"no", "yes"})
        ProcessRunner::Run({NmcliQuery::Program(),
                            {QStringLiteral("device"), QStringLiteral("set"), adapterName, QStringLiteral("managed"),
                             QString::fromLatin1(managed)}});
}

bool LinuxAdapterConfigurator::CarriesAddress(const QString& adapterName, const QString& ip, int prefix) const
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int ifindex = -1;
        for (const auto& i : LinuxNetInfo::Interfaces())
            if (i.name == adapterName)
                ifindex = i.ifindex;
        QList<LinuxNetInfo::Address> addresses;
        if (ifindex >= 0 && LinuxNetInfo::Addresses(addresses))
            for (const auto& a : addresses)
                if (a.ifindex == ifindex && a.address == ip && a.prefix == prefix)
                    return true;
        if (waited.elapsed() >= addressWaitMs_)
            return false;
        EventServing::Serve(50);
        QThread::msleep(50);
    }
}

// An existing snapshot is left alone: after a first change the adapter carries the program's own
// address, and a second snapshot would make that the state to restore. When the kernel query fails
// or the interface is unknown nothing is stored, and the next call tries again.
void LinuxAdapterConfigurator::TakeIprouteSnapshot(const SIfcInfo& adapter)
{
    if (!iproute_.HasSnapshot(adapter.AdapterName)) {
        IprouteCommands::Snapshot snapshot;
        QList<LinuxNetInfo::Address> addresses;
        int ifindex = -1;
        for (const auto& i : LinuxNetInfo::Interfaces())
            if (i.name == adapter.AdapterName)
                ifindex = i.ifindex;
        if (LinuxNetInfo::Addresses(addresses) && ifindex >= 0) {
            // An address of limited lifetime keeps its remaining seconds, so it can be put back
            // with them; a permanent one is marked Forever.
            for (const auto& a : addresses)
                if (a.ifindex == ifindex)
                    snapshot.addresses << IprouteCommands::Address{QStringLiteral("%1/%2").arg(a.address).arg(a.prefix),
                                                                   a.dynamic ? a.valid : IprouteCommands::Forever,
                                                                   a.dynamic ? a.preferred : IprouteCommands::Forever};
            snapshot.routes = LinuxNetInfo::GatewayRoutes(adapter.AdapterName);
            iproute_.KeepSnapshot(adapter.AdapterName, snapshot);
        }
    }
}

// Replacing the link itself would cut it off from the file it points to, so the final target is
// returned. A link whose target does not exist has an empty canonical path, and then the link's
// own path is used.
QString LinuxAdapterConfigurator::ResolverTarget() const
{
    const QFileInfo info(resolvConf_);
    return info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : resolvConf_;
}

AdapterConfigurator::Result LinuxAdapterConfigurator::WriteResolver(const QByteArray& bytes)
{
    // Replaced as a whole, never truncated and written again: a kill in between would leave the PC
    // without a name server.
    QString error;
    if (!AtomicFile::Replace(ResolverTarget(), bytes, &error)) {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("cannot write ") + resolvConf_ + QStringLiteral(": ") + error;
        WriteLog(QStringLiteral("cannot write ") + resolvConf_ + QStringLiteral(": ") + error);
        return Result::Failed;
    }
    return Result::Ok;
}

// Collects what a restore needs, before any change is made. For nmcli the record holds just the
// adapter's saved settings and the backend's name; for iproute2 it also gets addresses, routes
// and, unless systemd-resolved is in use, the resolver file's text.
RestoreRecord LinuxAdapterConfigurator::Snapshot(const SIfcInfo& adapter)
{
    RestoreRecord r;
    r.saved = adapter;
    const Backend backend = BackendFor(adapter.AdapterName);
    r.backend = backend == Backend::Nmcli ? nmcli_.Name() : iproute_.Name();
    if (backend == Backend::Nmcli)
        return r;
    TakeIprouteSnapshot(adapter);
    const IprouteCommands::Snapshot snapshot = iproute_.SnapshotOf(adapter.AdapterName);
    for (const auto& a : snapshot.addresses)
        r.addresses << RestoreRecord::Address{a.cidr, a.valid, a.preferred};
    for (const auto& route : snapshot.routes)
        r.routes << RestoreRecord::Route{route.destination, route.gateway, route.metric};
    if (!iproute_.UseResolved()) {
        // The file is read only when no earlier text is held, since after a SetDns it already
        // contains the program's name server. If the read fails, the record carries no resolver
        // text and the snapshot still goes on.
        if (!savedResolver_) {
            QByteArray text;
            QString error;
            if (SafeFile::Read(resolvConf_, 1024 * 1024, text, &error))
                savedResolver_ = text;
            else
                WriteLog(QStringLiteral("cannot read ") + resolvConf_ + QStringLiteral(": ") + error);
        }
        if (savedResolver_) {
            r.hasResolver = true;
            r.resolverPath = resolvConf_;
            r.resolverText = *savedResolver_;
        }
    }
    return r;
}

// Prepares this object as if it had made the recorded change itself, then leaves the restoring to
// the base class. The backend comes from the record instead of being asked for, because
// NetworkManager's state may have changed since. A record with another backend name sets nothing
// here, so BackendFor chooses as usual.
AdapterConfigurator::Result LinuxAdapterConfigurator::RestoreFrom(const RestoreRecord& record)
{
    const SIfcInfo& saved = record.saved;
    failure_.clear();
    if (record.backend == nmcli_.Name()) {
        backends_.insert(saved.AdapterName, Backend::Nmcli);
    } else if (record.backend == iproute_.Name()) {
        backends_.insert(saved.AdapterName, Backend::Iproute);
        IprouteCommands::Snapshot snapshot;
        // Lifetimes of a DHCP address ran on while nobody restored it.
        const qint64 elapsed = record.time.secsTo(QDateTime::currentDateTimeUtc());
        const QList<RestoreRecord::Address> alive = record.AddressesAfter(elapsed);
        for (const auto& a : alive)
            snapshot.addresses << IprouteCommands::Address{a.cidr, a.valid, a.preferred};
        // A route through a gateway whose address has run out in the meantime cannot be added; its DHCP
        // client brings both back.
        RestoreRecord left = record;
        left.addresses = alive;
        // Each route is checked alone against the addresses still alive, by putting just that
        // route into the copy. One route that no longer fits is left out without costing the
        // others.
        for (const auto& route : record.routes) {
            left.routes = {route};
            if (left.Problem().isEmpty())
                snapshot.routes << IprouteCommands::Route{route.destination, route.gateway, route.metric};
            else
                WriteLog(QStringLiteral("route %1 via %2 left out: its address ran out")
                             .arg(route.destination, route.gateway));
        }
        iproute_.SetSnapshot(saved.AdapterName, snapshot);
        // RestoreDns writes savedResolver_ back, so the record's text replaces whatever this
        // object held. It goes to resolvConf_ even when the record names another path; the
        // difference is only logged.
        if (record.hasResolver) {
            savedResolver_ = record.resolverText;
            if (record.resolverPath != resolvConf_)
                WriteLog(QStringLiteral("resolver of the record: ") + record.resolverPath);
        }
    }
    // Comes last because RestoreAddress and RestoreDns depend on the backend, snapshot and
    // resolver text set above.
    return AdapterConfigurator::RestoreFrom(record);
}

// Takes one of three ways: nmcli, resolvectl's per-adapter setting through iproute_, or a rewrite
// of the resolver file. RestoreDns and both command texts branch in the same order and must stay
// in step with it.
AdapterConfigurator::Result LinuxAdapterConfigurator::SetDns(const SIfcInfo& adapter, const QString& dns)
{
    failure_.clear();
    if (BackendFor(adapter.AdapterName) == Backend::Nmcli)
        return Run(nmcli_.SetDns(adapter, dns));
    if (iproute_.UseResolved())
        return Run(iproute_.SetDns(adapter, dns));
    QByteArray old;
    QString error;
    // The new text is built from the old one, so an unreadable file ends the step before anything
    // is written.
    if (!SafeFile::Read(resolvConf_, 1024 * 1024, old, &error)) {
        WriteLog(QStringLiteral("cannot read ") + resolvConf_ + QStringLiteral(": ") + error);
        failure_ = QStringLiteral("cannot read ") + resolvConf_ + QStringLiteral(": ") + error;
        return Result::Failed;
    }
    // Only the first text is kept; on a second call the file already holds the name server set by
    // the first.
    if (!savedResolver_)
        savedResolver_ = old;
    return WriteResolver(ResolvConf::WithNameserver(QString::fromLocal8Bit(old), dns).toLocal8Bit());
}

AdapterConfigurator::Result LinuxAdapterConfigurator::RestoreAddress(const SIfcInfo& saved)
{
    if (BackendFor(saved.AdapterName) == Backend::Nmcli)
        return ReapplyProfile(saved.AdapterName);
    const Result r = Run(iproute_.RestoreAddress(saved));
    if (r == Result::Ok)
        HandBackToNetworkManager(saved.AdapterName);
    return r;
}

// Writes the saved bytes back unchanged. They are dropped only after a successful write, so a
// failed restore can be repeated, and a later SetDns saves the file afresh.
AdapterConfigurator::Result LinuxAdapterConfigurator::RestoreDns(const SIfcInfo& saved)
{
    if (BackendFor(saved.AdapterName) == Backend::Nmcli)
        return Run(nmcli_.RestoreDns(saved));
    if (iproute_.UseResolved())
        return Run(iproute_.RestoreDns(saved));
    // The resolver file as it was before the first change; untouched when the change never wrote it.
    if (!savedResolver_)
        return Result::Ok;
    const Result r = WriteResolver(*savedResolver_);
    if (r == Result::Ok)
        savedResolver_.reset();
    return r;
}

namespace {
QString Joined(const NetCommandList& commands)
{
    QStringList texts;
    for (const auto& c : commands)
        texts << c.ToText();
    return texts.join(QStringLiteral("; "));
}
} // namespace

// Describes what SetDns would do without running it, though it may fix the adapter's backend
// through BackendFor.
QString LinuxAdapterConfigurator::DnsCommandText(const SIfcInfo& adapter, const QString& dns)
{
    if (BackendFor(adapter.AdapterName) == Backend::Nmcli)
        return Joined(nmcli_.SetDns(adapter, dns));
    if (iproute_.UseResolved())
        return Joined(iproute_.SetDns(adapter, dns));
    return resolvConf_ + QStringLiteral(": nameserver ") + dns;
}

QString LinuxAdapterConfigurator::RestoreDnsCommandText(const SIfcInfo& saved)
{
    if (BackendFor(saved.AdapterName) == Backend::Nmcli)
        return Joined(nmcli_.RestoreAddress(saved)) + QStringLiteral(" (with the address)");
    if (iproute_.UseResolved())
        return Joined(iproute_.RestoreDns(saved));
    return resolvConf_ + QStringLiteral(": as before");
}
