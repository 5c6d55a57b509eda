#include "LinuxAdapterConfigurator.h"

#include "LinuxNetInfo.h"
#include "NmcliQuery.h"
#include "ProcessRunner.h"
#include "diag/Diag.h"
#include "netsetup/ResolvConf.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

LinuxAdapterConfigurator::LinuxAdapterConfigurator(QString resolvConf)
    : resolvConf_(std::move(resolvConf))
{
    // systemd-resolved keeps the file as a link to its own; it takes DNS servers per adapter instead.
    const QString target = QFileInfo(resolvConf_).symLinkTarget();
    iproute_.SetUseResolved(target.contains(QStringLiteral("/run/systemd/resolve/")) &&
                            !QStandardPaths::findExecutable(QStringLiteral("resolvectl")).isEmpty());
}

LinuxAdapterConfigurator::Backend LinuxAdapterConfigurator::BackendFor(const QString& adapterName)
{
    if (const auto it = backends_.constFind(adapterName); it != backends_.constEnd())
        return *it;
    const Backend backend =
        NmcliQuery::Running() && NmcliQuery::Connected(adapterName) ? Backend::Nmcli : Backend::Iproute;
    WriteLog(QStringLiteral("adapter %1: %2")
                 .arg(adapterName, backend == Backend::Nmcli ? QStringLiteral("nmcli") : QStringLiteral("iproute2")));
    backends_.insert(adapterName, backend);
    return backend;
}

AdapterConfigurator::Result LinuxAdapterConfigurator::SetAddress(const SIfcInfo& adapter, const QString& ip,
                                                                 const QString& mask, const QString& gateway)
{
    if (BackendFor(adapter.AdapterName) == Backend::Nmcli)
        return ProcessRunner::RunAll(nmcli_.SetAddress(adapter, ip, mask, gateway));
    if (!iproute_.HasSnapshot(adapter.AdapterName)) {
        IprouteCommands::Snapshot snapshot;
        QList<LinuxNetInfo::Address> addresses;
        int ifindex = -1;
        for (const auto& i : LinuxNetInfo::Interfaces())
            if (i.name == adapter.AdapterName)
                ifindex = i.ifindex;
        if (LinuxNetInfo::Addresses(addresses) && ifindex >= 0) {
            for (const auto& a : addresses)
                if (a.ifindex == ifindex)
                    snapshot.addresses << IprouteCommands::Address{QStringLiteral("%1/%2").arg(a.address).arg(a.prefix),
                                                                   a.dynamic ? a.valid : IprouteCommands::Forever,
                                                                   a.dynamic ? a.preferred : IprouteCommands::Forever};
            snapshot.routes = LinuxNetInfo::GatewayRoutes(adapter.AdapterName);
            iproute_.KeepSnapshot(adapter.AdapterName, snapshot);
        }
    }
    return ProcessRunner::RunAll(iproute_.SetAddress(adapter, ip, mask, gateway));
}

AdapterConfigurator::Result LinuxAdapterConfigurator::WriteResolver(const QString& text)
{
    // Written in place: in a network namespace the file is a bind mount that cannot be replaced.
    QFile f(resolvConf_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        WriteLog(QStringLiteral("cannot write ") + resolvConf_ + QStringLiteral(": ") + f.errorString());
        return Result::Failed;
    }
    const QByteArray bytes = text.toLocal8Bit();
    return f.write(bytes) == bytes.size() && f.flush() ? Result::Ok : Result::Failed;
}

AdapterConfigurator::Result LinuxAdapterConfigurator::SetDns(const SIfcInfo& adapter, const QString& dns)
{
    if (BackendFor(adapter.AdapterName) == Backend::Nmcli)
        return ProcessRunner::RunAll(nmcli_.SetDns(adapter, dns));
    if (iproute_.UseResolved())
        return ProcessRunner::RunAll(iproute_.SetDns(adapter, dns));
    QFile f(resolvConf_);
    if (!f.open(QIODevice::ReadOnly)) {
        WriteLog(QStringLiteral("cannot read ") + resolvConf_);
        return Result::Failed;
    }
    const QString old = QString::fromLocal8Bit(f.readAll());
    f.close();
    if (!savedResolver_)
        savedResolver_ = old;
    return WriteResolver(ResolvConf::WithNameserver(old, dns));
}

AdapterConfigurator::Result LinuxAdapterConfigurator::RestoreAddress(const SIfcInfo& saved)
{
    if (BackendFor(saved.AdapterName) == Backend::Nmcli)
        return ProcessRunner::RunAll(nmcli_.RestoreAddress(saved));
    return ProcessRunner::RunAll(iproute_.RestoreAddress(saved));
}

AdapterConfigurator::Result LinuxAdapterConfigurator::RestoreDns(const SIfcInfo& saved)
{
    if (BackendFor(saved.AdapterName) == Backend::Nmcli)
        return ProcessRunner::RunAll(nmcli_.RestoreDns(saved));
    if (iproute_.UseResolved())
        return ProcessRunner::RunAll(iproute_.RestoreDns(saved));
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
        return Joined(nmcli_.RestoreDns(saved));
    if (iproute_.UseResolved())
        return Joined(iproute_.RestoreDns(saved));
    return resolvConf_ + QStringLiteral(": as before");
}
