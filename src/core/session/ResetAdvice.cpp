#include "core/session/ResetAdvice.h"

#include "core/session/TerminalType.h"

namespace {
// The button's label replaces %1: "RESET" gives "После нажатия кнопки RESET".
QString AdviceText(const QString& button)
{
    return QStringLiteral("Для успешной настройки терминала рекомендуется произвести сброс конфигурации к заводским "
                          "параметрам. После нажатия кнопки %1 устройство начнёт перезагружаться и будет недоступно. "
                          "Длительность перезагрузки — не более 90 секунд.")
        .arg(button);
}
} // namespace

std::optional<ResetAdvice> ResetAdviceFor(const QString& type)
{
    using P = ResetAdvice::Picture;
    // Types are compared as exact strings, so a different spelling ends in the empty result.
    if (type == DevTypes::KmaRg || type == DevTypes::KmbRg || type == DevTypes::KmaRgRevB || type == DevTypes::KmbRgRevB)
        return ResetAdvice{P::KmaRevA, AdviceText(QStringLiteral("F")),
                           QStringLiteral("Компьютер должен быть подключен к порту P0.")};
    if (type == DevTypes::Kmb2)
        return ResetAdvice{P::Kmb2, AdviceText(QStringLiteral("F")),
                           QStringLiteral("Компьютер должен быть подключен к порту Port 0.")};
    if (type == DevTypes::KmbRgRevC)
        return ResetAdvice{P::KmbRevC, AdviceText(QStringLiteral("RESET")),
                           QStringLiteral("Компьютер должен быть подключен к порту LAN 1.")};
    return std::nullopt;
}
