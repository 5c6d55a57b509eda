#include "netsetup/RestoreRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonValue Lifetime(quint32 v)
{
    return v == RestoreRecord::Forever ? QJsonValue(QStringLiteral("forever")) : QJsonValue(double(v));
}

quint32 LifetimeFrom(const QJsonValue& v)
{
    if (v.isString())
        return RestoreRecord::Forever;
    const double d = v.toDouble(-1);
    return d < 0 || d >= double(RestoreRecord::Forever) ? RestoreRecord::Forever : quint32(d);
}

} // namespace

QByteArray RestoreRecord::ToJson() const
{
    QJsonArray addressList;
    for (const Address& a : addresses)
        addressList.append(QJsonObject{{QStringLiteral("cidr"), a.cidr},
                                       {QStringLiteral("valid"), Lifetime(a.valid)},
                                       {QStringLiteral("preferred"), Lifetime(a.preferred)}});
    QJsonArray routeList;
    for (const Route& r : routes)
        routeList.append(QJsonObject{{QStringLiteral("destination"), r.destination},
                                     {QStringLiteral("gateway"), r.gateway},
                                     {QStringLiteral("metric"), r.metric}});
    QJsonObject adapter{
        {QStringLiteral("name"), saved.AdapterName},     {QStringLiteral("friendlyName"), saved.FriendlyName},
        {QStringLiteral("caption"), saved.Caption},      {QStringLiteral("address"), saved.IpAddress},
        {QStringLiteral("mask"), saved.IpMask},          {QStringLiteral("gateway"), saved.Gateway},
        {QStringLiteral("dns"), saved.Dns},              {QStringLiteral("dhcp"), saved.DhcpEnabled},
    };
    QJsonObject o{
        {QStringLiteral("adapter"), adapter},
        {QStringLiteral("backend"), backend},
        {QStringLiteral("addresses"), addressList},
        {QStringLiteral("routes"), routeList},
        {QStringLiteral("pid"), double(pid)},
        {QStringLiteral("pidStart"), double(pidStart)},
        {QStringLiteral("time"), time.toUTC().toString(Qt::ISODate)},
    };
    if (hasResolver)
        o.insert(QStringLiteral("resolver"),
                 QJsonObject{{QStringLiteral("path"), resolverPath},
                             {QStringLiteral("text"), QString::fromLatin1(resolverText.toBase64())}});
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<RestoreRecord> RestoreRecord::FromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonObject adapter = o.value(QStringLiteral("adapter")).toObject();
    RestoreRecord r;
    r.saved.AdapterName = adapter.value(QStringLiteral("name")).toString();
    r.saved.FriendlyName = adapter.value(QStringLiteral("friendlyName")).toString();
    r.saved.Caption = adapter.value(QStringLiteral("caption")).toString();
    r.saved.IpAddress = adapter.value(QStringLiteral("address")).toString();
    r.saved.IpMask = adapter.value(QStringLiteral("mask")).toString();
    r.saved.Gateway = adapter.value(QStringLiteral("gateway")).toString();
    r.saved.Dns = adapter.value(QStringLiteral("dns")).toString();
    r.saved.DhcpEnabled = adapter.value(QStringLiteral("dhcp")).toBool();
    r.backend = o.value(QStringLiteral("backend")).toString();
    for (const auto& v : o.value(QStringLiteral("addresses")).toArray()) {
        const QJsonObject a = v.toObject();
        r.addresses << Address{a.value(QStringLiteral("cidr")).toString(), LifetimeFrom(a.value(QStringLiteral("valid"))),
                               LifetimeFrom(a.value(QStringLiteral("preferred")))};
    }
    for (const auto& v : o.value(QStringLiteral("routes")).toArray()) {
        const QJsonObject a = v.toObject();
        r.routes << Route{a.value(QStringLiteral("destination")).toString(), a.value(QStringLiteral("gateway")).toString(),
                          a.value(QStringLiteral("metric")).toInt()};
    }
    r.pid = qint64(o.value(QStringLiteral("pid")).toDouble());
    r.pidStart = qint64(o.value(QStringLiteral("pidStart")).toDouble());
    r.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODate);
    const QJsonObject resolver = o.value(QStringLiteral("resolver")).toObject();
    if (!resolver.isEmpty()) {
        r.hasResolver = true;
        r.resolverPath = resolver.value(QStringLiteral("path")).toString();
        r.resolverText = QByteArray::fromBase64(resolver.value(QStringLiteral("text")).toString().toLatin1());
    }
    // A record without its adapter, owner or time cannot be acted on.
    if (r.saved.AdapterName.isEmpty() || r.backend.isEmpty() || r.pid <= 0 || !r.time.isValid() ||
        (r.hasResolver && r.resolverPath.isEmpty()))
        return std::nullopt;
    return r;
}

QList<RestoreRecord::Address> RestoreRecord::AddressesAfter(qint64 elapsedSeconds) const
{
    const qint64 elapsed = qMax<qint64>(0, elapsedSeconds);
    QList<Address> out;
    for (Address a : addresses) {
        if (a.valid != Forever) {
            if (qint64(a.valid) <= elapsed)
                continue;
            a.valid = quint32(qint64(a.valid) - elapsed);
        }
        if (a.preferred != Forever)
            a.preferred = quint32(qMax<qint64>(0, qint64(a.preferred) - elapsed));
        out << a;
    }
    return out;
}
