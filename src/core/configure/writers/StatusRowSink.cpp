#include "core/configure/writers/StatusRowSink.h"

QString StatusRowCaption(StatusRow row)
{
    switch (row) {
    case StatusRow::Ports:
        return QStringLiteral("Конфигурация портов");
    case StatusRow::Internet:
        return QStringLiteral("Настройка доступа в Интернет");
    case StatusRow::FileSharing:
        return QStringLiteral("Настройка uTorrent/DC++");
    case StatusRow::Phones:
        return QStringLiteral("Настройка Телефонов");
    case StatusRow::WiFi:
        return QStringLiteral("Настройка WiFi");
    case StatusRow::Apply:
        return QStringLiteral("Применение настроек");
    case StatusRow::Reboot:
        return QStringLiteral("Перезагрузка");
    }
    return QString();
}

QString StatusRowKey(StatusRow row)
{
    switch (row) {
    case StatusRow::Ports:
        return QStringLiteral("Ports");
    case StatusRow::Internet:
        return QStringLiteral("Internet");
    case StatusRow::FileSharing:
        return QStringLiteral("FileSharing");
    case StatusRow::Phones:
        return QStringLiteral("Phones");
    case StatusRow::WiFi:
        return QStringLiteral("WiFi");
    case StatusRow::Apply:
        return QStringLiteral("Apply");
    case StatusRow::Reboot:
        return QStringLiteral("Reboot");
    }
    return QString();
}
