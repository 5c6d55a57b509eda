#include "core/netsetup/SubnetConflict.h"

#include "core/AddressText.h"
#include "core/netsetup/KeptSettings.h"

#include <optional>

namespace {

std::optional<quint32> Dotted(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        if (!AddressText::PlainPart(part) || part.size() > 3 || part.toInt() > 255)
            return std::nullopt;
        value = (value << 8) | quint32(part.toInt());
    }
    return value;
}

// The length of a dotted mask made of ones then zeros; none for anything else.
std::optional<int> PrefixOfMask(const QString& text)
{
    const auto m = Dotted(text);
    if (!m || (~*m & (~*m + 1)) != 0)
        return std::nullopt;
    int n = 0;
    for (quint32 v = *m; v & 0x80000000u; v <<= 1)
        ++n;
    return n;
}

quint32 MaskOf(int prefix)
{
    return prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
}

struct Held
{
    quint32 address = 0;
    QString text;
};

// The addresses an adapter holds: every one listed, or the first alone when the source gave no list.
QList<Held> AddressesOf(const DiscoveredAdapter& a)
{
    QStringList cidrs = a.Addresses;
    if (cidrs.isEmpty() && a.IpAddress != QStringLiteral("0.0.0.0") && !a.IpAddress.isEmpty()) {
        const auto prefix = PrefixOfMask(a.IpMask);
        cidrs << a.IpAddress + QLatin1Char('/') + QString::number(prefix.value_or(32));
    }
    QList<Held> out;
    for (const QString& cidr : cidrs) {
        const auto address = Dotted(cidr.section(QLatin1Char('/'), 0, 0));
        if (address && *address != 0)
            out << Held{*address, cidr};
    }
    return out;
}

// What gets the other adapter out of the subnet.
QString WayOut(const SubnetConflict& c)
{
    return c.kept ? QStringLiteral("вернуть её прежние настройки: меню «Файл» → «%1» или %2")
                        .arg(KeptSettings::MenuItem(), KeptSettings::RestoreCommand(c.adapterName))
                  : QStringLiteral("уберите с неё этот адрес или отключите её");
}

} // namespace

QString SubnetConflict::Subnet(const QString& ip, const QString& mask)
{
    const auto address = Dotted(ip);
    const auto prefix = PrefixOfMask(mask);
    if (!address || !prefix)
        return QString();
    const quint32 network = *address & MaskOf(*prefix);
    return QStringLiteral("%1.%2.%3.%4/%5")
        .arg(network >> 24)
        .arg((network >> 16) & 0xff)
        .arg((network >> 8) & 0xff)
        .arg(network & 0xff)
        .arg(*prefix);
}

QList<SubnetConflict> SubnetConflict::Find(const QString& chosen, const QString& ip, const QString& mask,
                                           const QList<DiscoveredAdapter>& adapters, const QStringList& keptAdapters)
{
    QList<SubnetConflict> out;
    const auto target = Dotted(ip);
    const auto prefix = PrefixOfMask(mask);
    if (!target || !prefix)
        return out;
    const quint32 m = MaskOf(*prefix);
    for (const DiscoveredAdapter& a : adapters) {
        if (a.SystemName == chosen)
            continue;
        for (const Held& held : AddressesOf(a)) {
            // Loopback holds no terminal; its 127/8 never overlaps a terminal's subnet anyway.
            if ((held.address >> 24) == 127 || (held.address & m) != (*target & m))
                continue;
            out << SubnetConflict{a.SystemName, held.text, keptAdapters.contains(a.SystemName)};
            break; // one address names the adapter
        }
    }
    return out;
}

QString SubnetConflict::Caption()
{
    return QStringLiteral("Другая сетевая карта в подсети терминала");
}

QString SubnetConflict::Refusal(const QList<SubnetConflict>& conflicts, const QString& chosen, const QString& ip,
                                const QString& mask)
{
    QStringList lines;
    lines << QStringLiteral("Сетевая карта %1 не переведена в подсеть терминала %2: в этой подсети уже есть %3:")
                 .arg(chosen, Subnet(ip, mask),
                      conflicts.size() == 1 ? QStringLiteral("другая карта") : QStringLiteral("другие карты"));
    for (const SubnetConflict& c : conflicts)
        lines << QStringLiteral("  %1 с адресом %2 (%3)").arg(c.adapterName, c.address, WayOut(c));
    lines << QStringLiteral("Запросы к терминалу ушли бы через другую карту, к другому терминалу. Выведите её из "
                            "этой подсети и повторите попытку.");
    return lines.join(QLatin1Char('\n'));
}

QString SubnetConflict::KeptQuestion(const SubnetConflict& conflict, const QString& oldSettings)
{
    return QStringLiteral("Сетевая карта %1 осталась в подсети терминала с адресом %2 после записи конфигурации, "
                          "и запросы к терминалу ушли бы через неё.\nВернуть её прежние настройки (%3) и продолжить?")
        .arg(conflict.adapterName, conflict.address, oldSettings);
}
