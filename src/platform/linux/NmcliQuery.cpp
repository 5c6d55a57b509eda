#include "platform/linux/NmcliQuery.h"

#include "platform/ProcessRunner.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

bool NmcliQuery::Running()
{
    // Looked up on every call: a look-up costs less than the query, and PATH may differ between calls.
    if (QStandardPaths::findExecutable(Program()).isEmpty())
        return false;
    QString out;
    // An installed nmcli does not mean that the service is up, so the query must succeed and also
    // print "running".
    return ProcessRunner::Query(
               Program(),
               {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("RUNNING"), QStringLiteral("general")},
               out) &&
           out.trimmed() == QStringLiteral("running");
}

int NmcliQuery::State(const QString& device)
{
    QString out;
    if (!ProcessRunner::Query(Program(),
                              {QStringLiteral("-g"), QStringLiteral("GENERAL.STATE"), QStringLiteral("device"),
                               QStringLiteral("show"), device},
                              out))
        return 0;
    // "100 (connected)": 10 unmanaged, 20 unavailable, 30 disconnected, 40 to 90 on the way, 100 connected.
    return out.trimmed().section(QLatin1Char(' '), 0, 0).toInt();
}

bool NmcliQuery::External(const QString& device)
{
    QString out;
    return ProcessRunner::Query(Program(),
                                {QStringLiteral("-g"), QStringLiteral("GENERAL.STATE"), QStringLiteral("device"),
                                 QStringLiteral("show"), device},
                                out) &&
           out.contains(QStringLiteral("externally"));
}

bool NmcliQuery::Manages(const QString& device)
{
    // A failed query gives 0 and so counts as not managed, like 10; 20 (unavailable) already
    // counts as managed.
    return State(device) > 10;
}

bool NmcliQuery::DeviceInfo(const QString& device, Device& info)
{
    QString out;
    if (!ProcessRunner::Query(Program(),
                              {QStringLiteral("-t"), QStringLiteral("-f"),
                               QStringLiteral("GENERAL.CONNECTION,IP4.DNS,DHCP4.OPTION"), QStringLiteral("device"),
                               QStringLiteral("show"), device},
                              out))
        return false;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char(':'), 0, 0);
        // Keeps everything behind the first colon, so a value with colons of its own stays whole.
        const QString value = line.section(QLatin1Char(':'), 1);
        if (key == QStringLiteral("GENERAL.CONNECTION"))
            info.connection = value;
        else if (key.startsWith(QStringLiteral("IP4.DNS")) && info.dns.isEmpty())
            info.dns = value;
        else if (key.startsWith(QStringLiteral("DHCP4.OPTION")) &&
                 value.trimmed().startsWith(QStringLiteral("dhcp_server_identifier")))
            info.dhcpServer = value.section(QLatin1Char('='), 1).trimmed();
    }
    // The method belongs to the connection, not the device, hence a second query. If that fails,
    // info.dhcp keeps its earlier value and the call still returns true.
    if (!info.connection.isEmpty()) {
        QString method;
        if (ProcessRunner::Query(Program(),
                                 {QStringLiteral("-g"), QStringLiteral("ipv4.method"), QStringLiteral("connection"),
                                  QStringLiteral("show"), QStringLiteral("id"), info.connection},
                                 method))
            info.dhcp = method.trimmed() == QStringLiteral("auto");
    }
    return true;
}

QString NmcliQuery::NetworkControl()
{
    QString out;
    if (!ProcessRunner::Query(Program(),
                              {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("PERMISSION,VALUE"),
                               QStringLiteral("general"), QStringLiteral("permissions")},
                              out))
        return QString();
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.section(QLatin1Char(':'), 0, 0) == QStringLiteral("org.freedesktop.NetworkManager.network-control"))
            return line.section(QLatin1Char(':'), 1).trimmed();
    return QString();
}

bool NmcliQuery::ActiveProfile(const QString& device, Profile& profile)
{
    QString uuid;
    if (!ProcessRunner::Query(Program(),
                              {QStringLiteral("-g"), QStringLiteral("GENERAL.CON-UUID"), QStringLiteral("device"),
                               QStringLiteral("show"), device},
                              uuid) ||
        uuid.trimmed().isEmpty())
        return false;
    QString out;
    // One value a line, in the order asked; a list is "a, b".
    if (!ProcessRunner::Query(Program(),
                              {QStringLiteral("-g"), QStringLiteral("ipv4.method,ipv4.addresses"),
                               QStringLiteral("connection"), QStringLiteral("show"), QStringLiteral("uuid"),
                               uuid.trimmed()},
                              out))
        return false;
    // Taken only when it reads as the daemon writes it: a method word and addresses "a.b.c.d/p".
    static const QRegularExpression method(QStringLiteral("^[a-z-]{1,20}$"));
    static const QRegularExpression cidr(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}/\\d{1,2}$"));
    const QStringList lines = out.split(QLatin1Char('\n'));
    profile.method = lines.value(0).trimmed();
    profile.addresses.clear();
    if (!method.match(profile.method).hasMatch())
        return false;
    for (const QString& a : lines.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (a.trimmed().isEmpty())
            continue;
        if (!cidr.match(a.trimmed()).hasMatch() || profile.addresses.size() >= 64)
            return false;
        profile.addresses << a.trimmed();
    }
    return true;
}
