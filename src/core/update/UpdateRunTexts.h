#pragma once

#include <QString>

// Box texts that more than one stage of the update shows.
namespace UpdateRunTexts {

inline const QString kUpdateError = QStringLiteral("Ошибка обновления");
inline const QString kTelnetCaption = QStringLiteral("Ошибка подключения по Telnet");
inline const QString kTelnetText =
    QStringLiteral("Не удалось запустить telnet-клиент\nНеобходимо закрыть аналогичные программы");
inline const QString kStallText =
    QStringLiteral("Не удалось обновить устройсвто!\nПроверьте настройки сети и попробуйте снова.");

} // namespace UpdateRunTexts
