#include "cli/VerbOptions.h"

namespace VerbOptions {

QList<QCommandLineOption> Terminal()
{
    return {
        {QStringLiteral("type"),
         QStringLiteral("Тип терминала: KMA-RG, KMA-RG:rev.B, KMB-RG, KMB-RG:rev.B, KMB-RG:rev.C, KMB-2."),
         QStringLiteral("TYPE")},
        {QStringLiteral("address"), QStringLiteral("Адрес терминала (по умолчанию — заводской адрес типа)."),
         QStringLiteral("A")},
        {QStringLiteral("pc-address"),
         QStringLiteral("Адрес этого компьютера в подсети терминала (по умолчанию — адрес терминала + 1)."),
         QStringLiteral("A")},
        {QStringLiteral("admin-account"),
         QStringLiteral("Типы KMB: входить под учётной записью администратора (включает --no-user-account).")},
        {QStringLiteral("no-user-account"), QStringLiteral("Типы KMB: не входить под учётной записью пользователя.")},
        {QStringLiteral("firmware-dir"), QStringLiteral("Папка с каталогом и пакетами прошивок."),
         QStringLiteral("DIR")},
    };
}

QCommandLineOption Adapter()
{
    return {QStringLiteral("adapter"),
            QStringLiteral("Сначала перевести эту проводную сетевую карту в подсеть терминала, потом вернуть ей "
                           "прежние настройки (от root; см. kmctl adapters)."),
            QStringLiteral("NAME")};
}

QCommandLineOption Yes()
{
    return {QStringLiteral("yes"), QStringLiteral("Отвечать «да» на каждый вопрос.")};
}

} // namespace VerbOptions
