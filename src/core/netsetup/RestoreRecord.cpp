#include "core/netsetup/RestoreRecord.h"

#include "core/AddressText.h"
#include "core/diag/PrintableText.h"

#include <algorithm>
#include <climits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>

namespace {

QJsonValue Lifetime(quint32 v)
{
    // A double holds every 32-bit value exactly. The unlimited value is written as a word, which
    // the reading Lifetime below turns back into Forever.
    return v == RestoreRecord::Forever ? QJsonValue(QStringLiteral("forever")) : QJsonValue(double(v));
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
    if (!netns.isEmpty())
        o.insert(QStringLiteral("netns"), netns);
    if (!benchNamespace.isEmpty())
        o.insert(QStringLiteral("benchNamespace"), benchNamespace);
    if (hasResolver)
        o.insert(QStringLiteral("resolver"),
                 QJsonObject{{QStringLiteral("path"), resolverPath},
                             {QStringLiteral("text"), QString::fromLatin1(resolverText.toBase64())}});
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

namespace {

// Four plain decimal parts from 0 to 255; the value as one number.
std::optional<quint32> Dotted(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        // At most three digits keep toInt far from overflow; the range test then refuses 256 to
        // 999.
        if (!AddressText::PlainPart(part) || part.size() > 3)
            return std::nullopt;
        const int n = part.toInt();
        if (n > 255)
            return std::nullopt;
        value = (value << 8) | quint32(n);
    }
    return value;
}

// An address an adapter can carry or a gateway can have: not 0/8, not loopback, not multicast or above.
bool Unicast(quint32 a)
{
    const quint32 first = a >> 24;
    return first != 0 && first != 127 && first < 224;
}

struct Prefix
{
    quint32 address = 0;
    int length = 0;
    // Length 0 is handled apart because shifting a 32-bit value by 32 is undefined. Length 24
    // shifts by 8 and gives 0xFFFFFF00.
    quint32 Mask() const { return length == 0 ? 0 : ~quint32(0) << (32 - length); }
    bool Holds(quint32 a) const { return (a & Mask()) == (address & Mask()); }
};

std::optional<Prefix> Cidr(const QString& text, int minLength)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    const auto address = Dotted(text.left(slash));
    const QString length = text.mid(slash + 1);
    if (!address || !AddressText::PlainPart(length) || length.size() > 2)
        return std::nullopt;
    const int n = length.toInt();
    if (n < minLength || n > 32)
        return std::nullopt;
    // Host bits are kept, since an adapter address needs them; Problem refuses them for route
    // destinations.
    return Prefix{*address, n};
}

// A dotted text that may also be empty or "0.0.0.0" (no address, no gateway).
bool OptionalAddress(const QString& text)
{
    if (text.isEmpty() || text == QStringLiteral("0.0.0.0"))
        return true;
    const auto a = Dotted(text);
    return a && Unicast(*a);
}

bool Mask(const QString& text)
{
    if (text.isEmpty())
        return true;
    const auto m = Dotted(text);
    return m && (~*m & (~*m + 1)) == 0; // ones, then zeros
}

// An interface name as the commands take it: no control character, no path separator, not too long.
bool AdapterNameSound(const QString& name)
{
    // A leading hyphen would let the command read the name as an option.
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('-')))
        return false;
    for (QChar ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || (ch.unicode() >= 0x80 && ch.unicode() < 0xa0) ||
            ch == u'/' || ch.isSpace())
            return false;
    return true;
}

// A JSON number that is a whole number within [low, high]; a text like 1e300 is none.
std::optional<qint64> Whole(const QJsonValue& v, qint64 low, qint64 high)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The range is tested before the cast, as converting a double outside the range of qint64 is
    // undefined. 1.5 fails the second test because the cast gives 1.
    if (!(d >= double(low) && d <= double(high)) || d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

bool Lifetime(const QJsonValue& v, quint32& out)
{
    if (v.isString()) {
        if (v.toString() != QStringLiteral("forever"))
            return false;
        out = RestoreRecord::Forever;
        return true;
    }
    // A missing value is neither text nor number and is refused here, so the Forever default of
    // the field never stands in for it.
    const auto n = Whole(v, 0, RestoreRecord::Forever);
    if (!n)
        return false;
    out = quint32(*n);
    return true;
}

// Lets each check set the reason and leave in one statement; why may be null when the caller does
// not want it.
std::optional<RestoreRecord> Refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

} // namespace

std::optional<RestoreRecord> RestoreRecord::FromJson(const QByteArray& json, QString* why)
{
    if (json.size() > MaxFileBytes)
        return Refuse(why, QStringLiteral("больше %1 байт").arg(MaxFileBytes));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return Refuse(why, QStringLiteral("не JSON (ошибка разбора в байте %1)").arg(error.offset));
    if (!doc.isObject())
        return Refuse(why, QStringLiteral("не объект JSON"));
    const QJsonObject o = doc.object();
    const QJsonValue adapterValue = o.value(QStringLiteral("adapter"));
    if (!adapterValue.isObject())
        return Refuse(why, QStringLiteral("нет сетевой карты"));
    const QJsonObject adapter = adapterValue.toObject();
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

    const QJsonValue addressesValue = o.value(QStringLiteral("addresses"));
    const QJsonValue routesValue = o.value(QStringLiteral("routes"));
    if (!(addressesValue.isArray() || addressesValue.isUndefined()) ||
        !(routesValue.isArray() || routesValue.isUndefined()))
        return Refuse(why, QStringLiteral("адреса или маршруты — не списки"));
    const QJsonArray addressList = addressesValue.toArray();
    const QJsonArray routeList = routesValue.toArray();
    // Counted before anything is taken: a flood is refused at once.
    if (addressList.size() > MaxAddresses)
        return Refuse(
            why, QStringLiteral("адресов в ней: %1, а можно не больше %2").arg(addressList.size()).arg(MaxAddresses));
    if (routeList.size() > MaxRoutes)
        return Refuse(why,
                      QStringLiteral("маршрутов в ней: %1, а можно не больше %2").arg(routeList.size()).arg(MaxRoutes));
    for (const auto& v : addressList) {
        const QJsonObject a = v.toObject();
        Address address{a.value(QStringLiteral("cidr")).toString()};
        if (!v.isObject() || !Lifetime(a.value(QStringLiteral("valid")), address.valid) ||
            !Lifetime(a.value(QStringLiteral("preferred")), address.preferred))
            return Refuse(why, QStringLiteral("запись адреса искажена"));
        r.addresses << address;
    }
    for (const auto& v : routeList) {
        const QJsonObject a = v.toObject();
        const auto metric = Whole(a.value(QStringLiteral("metric")), 0, INT_MAX);
        if (!v.isObject() || !metric)
            return Refuse(why, QStringLiteral("запись маршрута искажена"));
        r.routes << Route{a.value(QStringLiteral("destination")).toString(),
                          a.value(QStringLiteral("gateway")).toString(), int(*metric)};
    }
    const auto pid = Whole(o.value(QStringLiteral("pid")), 1, MaxPid);
    if (!pid)
        return Refuse(why, QStringLiteral("нет номера процесса от 1 до %1").arg(MaxPid));
    r.pid = *pid;
    const QJsonValue start = o.value(QStringLiteral("pidStart"));
    const auto pidStart = start.isUndefined() ? std::optional<qint64>(0) : Whole(start, 0, qint64(1) << 53);
    if (!pidStart)
        return Refuse(why, QStringLiteral("время запуска её процесса — не целое число"));
    r.pidStart = *pidStart;
    r.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODate);
    if (!r.time.isValid())
        return Refuse(why, QStringLiteral("нет времени"));
    static const QRegularExpression netnsForm(QStringLiteral("^net:\\[[0-9]{1,20}\\]$"));
    static const QRegularExpression benchForm(QStringLiteral("^kmprov-[0-9]{1,10}-[0-9]{1,4}$"));
    r.netns = o.value(QStringLiteral("netns")).toString();
    if (!r.netns.isEmpty() && !netnsForm.match(r.netns).hasMatch())
        return Refuse(why, QStringLiteral("пространство имён сети записано не в виде net:[ЧИСЛО]"));
    r.benchNamespace = o.value(QStringLiteral("benchNamespace")).toString();
    if (!r.benchNamespace.isEmpty() && !benchForm.match(r.benchNamespace).hasMatch())
        return Refuse(why, QStringLiteral("пространство имён стенда записано не в виде kmprov-PID-N"));
    const QJsonValue resolverValue = o.value(QStringLiteral("resolver"));
    if (!resolverValue.isUndefined()) {
        const QJsonObject resolver = resolverValue.toObject();
        const QString text = resolver.value(QStringLiteral("text")).toString();
        // Base64 of the limit, and a little room.
        if (text.size() > MaxResolverBytes / 3 * 4 + 8)
            return Refuse(why, QStringLiteral("её файл DNS больше %1 байт").arg(MaxResolverBytes));
        r.hasResolver = true;
        r.resolverPath = resolver.value(QStringLiteral("path")).toString();
        r.resolverText = QByteArray::fromBase64(text.toLatin1());
    }
    const QString problem = r.Problem();
    if (!problem.isEmpty())
        return Refuse(why, problem);
    return r;
}

QString RestoreRecord::Problem() const
{
    if (!AdapterNameSound(saved.AdapterName))
        return QStringLiteral("нет пригодного имени сетевой карты");
    static const QStringList backends{QStringLiteral("iproute2"), QStringLiteral("nmcli"), QStringLiteral("netsh"),
                                      QStringLiteral("settings")};
    if (!backends.contains(backend))
        return QStringLiteral("неизвестный способ изменения сетевой карты «%1»")
            .arg(PrintableText::Escape(backend, 40));
    if (!OptionalAddress(saved.IpAddress) || !Mask(saved.IpMask) || !OptionalAddress(saved.Gateway) ||
        !(saved.Dns.isEmpty() || Dotted(saved.Dns)))
        return QStringLiteral("записанные настройки сетевой карты — не адреса");
    if (addresses.size() > MaxAddresses)
        return QStringLiteral("адресов в ней: %1, а можно не больше %2").arg(addresses.size()).arg(MaxAddresses);
    if (routes.size() > MaxRoutes)
        return QStringLiteral("маршрутов в ней: %1, а можно не больше %2").arg(routes.size()).arg(MaxRoutes);
    QList<Prefix> subnets;
    for (const Address& a : addresses) {
        const auto p = Cidr(a.cidr, 1);
        if (!p || !Unicast(p->address))
            return QStringLiteral("адрес «%1» нельзя дать сетевой карте").arg(PrintableText::Escape(a.cidr, 40));
        // "ip address add" refuses the second one, after the flush.
        if (std::any_of(subnets.cbegin(), subnets.cend(), [&](const Prefix& s) { return s.address == p->address; }))
            return QStringLiteral("адрес %1 в ней дважды").arg(a.cidr);
        if (a.valid != Forever && a.preferred != Forever && a.preferred > a.valid)
            return QStringLiteral("адрес %1 был бы предпочтительным дольше, чем действителен").arg(a.cidr);
        subnets << *p;
    }
    for (const Route& r : routes) {
        const auto destination = Cidr(r.destination, 0);
        const auto gateway = Dotted(r.gateway);
        if (!destination || (destination->address & ~destination->Mask()) != 0)
            return QStringLiteral("назначение маршрута «%1» — не сеть").arg(PrintableText::Escape(r.destination, 40));
        if (!gateway || !Unicast(*gateway))
            return QStringLiteral("шлюз «%1» — не адрес узла").arg(PrintableText::Escape(r.gateway, 40));
        // The restore adds the addresses first; a gateway outside all of them would be refused half-way.
        if (std::none_of(subnets.cbegin(), subnets.cend(), [&](const Prefix& s) { return s.Holds(*gateway); }))
            return QStringLiteral("шлюз %1 лежит вне адресов сетевой карты").arg(r.gateway);
        if (r.metric < 0)
            return QStringLiteral("метрика маршрута отрицательна");
    }
    if (hasResolver) {
        if (!resolverPath.startsWith(QLatin1Char('/')))
            return QStringLiteral("у её файла DNS нет абсолютного пути");
        if (resolverText.size() > MaxResolverBytes)
            return QStringLiteral("её файл DNS больше %1 байт").arg(MaxResolverBytes);
    }
    return QString();
}

QList<RestoreRecord::Address> RestoreRecord::AddressesAfter(qint64 elapsedSeconds) const
{
    // A clock set back since the record was written gives a negative span; it counts as 0, so
    // lifetimes never grow.
    const qint64 elapsed = qMax<qint64>(0, elapsedSeconds);
    QList<Address> out;
    // Taken by value, so the record keeps its original lifetimes and the method can be called
    // again with another span.
    for (Address a : addresses) {
        if (a.valid != Forever) {
            // An address whose time is exactly used up is dropped as well, so no finite valid time
            // of 0 gets into the result.
            if (qint64(a.valid) <= elapsed)
                continue;
            a.valid = quint32(qint64(a.valid) - elapsed);
        }
        // Preferred time stops at 0 while the address is still valid: 3600 valid and 1800
        // preferred become 1600 and 0 after 2000 seconds.
        if (a.preferred != Forever)
            a.preferred = quint32(qMax<qint64>(0, qint64(a.preferred) - elapsed));
        out << a;
    }
    return out;
}
