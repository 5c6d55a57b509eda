#include "core/netsetup/KeptSettings.h"

namespace {

bool HasAddress(const QString& address)
{
    return !address.isEmpty() && address != QStringLiteral("0.0.0.0");
}

} // namespace

QString KeptSettings::Describe(const SIfcInfo& saved)
{
    QStringList parts;
    if (saved.DhcpEnabled)
        parts << QStringLiteral("получение адреса по DHCP");
    else if (HasAddress(saved.IpAddress))
        parts << QStringLiteral("адрес %1, маска %2").arg(saved.IpAddress, saved.IpMask);
    else
        parts << QStringLiteral("без адреса");
    if (!saved.DhcpEnabled && HasAddress(saved.Gateway))
        parts << QStringLiteral("шлюз ") + saved.Gateway;
    if (HasAddress(saved.Dns))
        parts << QStringLiteral("DNS ") + saved.Dns;
    return parts.join(QStringLiteral(", "));
}

QString KeptSettings::RestoreCommand(const QString& adapterName)
{
    return QStringLiteral("kmctl restore --adapter ") + adapterName;
}

QString KeptSettings::MenuItem()
{
    return QStringLiteral("Вернуть прежние настройки сетевой карты");
}

QString KeptSettings::Caption()
{
    return QStringLiteral("Прежние настройки сетевой карты");
}

QString KeptSettings::Farewell(const SIfcInfo& saved)
{
    return QStringLiteral("Сетевая карта %1 оставлена с настройками для терминала.\nПрежние настройки: %2.\n"
                          "Вернуть их: меню «Файл» → «%3»\nили команда %4")
        .arg(saved.AdapterName, Describe(saved), MenuItem(), RestoreCommand(saved.AdapterName));
}

QString KeptSettings::Restored(const SIfcInfo& saved)
{
    return QStringLiteral("Прежние настройки сетевой карты %1 восстановлены: %2.")
        .arg(saved.AdapterName, Describe(saved));
}

QString KeptSettings::Console(const SIfcInfo& saved)
{
    return QStringLiteral("сетевая карта %1 оставлена с настройками для терминала; прежние настройки (%2) "
                          "сохранены, вернуть их: %3")
        .arg(saved.AdapterName, Describe(saved), RestoreCommand(saved.AdapterName));
}

QString KeptSettings::NotSaved(const SIfcInfo& saved)
{
    return QStringLiteral("Сетевая карта %1 оставлена с настройками для терминала.\nПрежние настройки (%2) "
                          "сохранить не удалось: при необходимости верните их вручную.")
        .arg(saved.AdapterName, Describe(saved));
}

QString KeptSettings::ConsoleNotSaved(const SIfcInfo& saved)
{
    return QStringLiteral("сетевая карта %1 оставлена с настройками для терминала; прежние настройки (%2) "
                          "сохранить не удалось, при необходимости верните их вручную")
        .arg(saved.AdapterName, Describe(saved));
}

QString KeptSettings::Question(const SIfcInfo& saved)
{
    return QStringLiteral("Сетевая карта %1 оставлена с настройками для терминала.\nВернуть её прежние настройки "
                          "(%2)?")
        .arg(saved.AdapterName, Describe(saved));
}
