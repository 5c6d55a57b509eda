#pragma once

#include <QString>

// Texts that several places of the program show or log, named once so they cannot drift apart.
namespace Texts {

// The program's name: caption of its own error and message boxes, application name, working folder.
inline const QString ProgramName = QStringLiteral("AutoUpdateKmaKmb");
inline const QString CheckConnection = QStringLiteral("Проверьте правильность подключения");
inline const QString InfoPageReceived = QStringLiteral("Страница с информацией получена");
inline const QString UpdateButton = QStringLiteral("Обновить");
inline const QString UpdateNeeded = QStringLiteral("Неоходимо обновить ПО");
inline const QString NoUpdateNeeded = QStringLiteral("Обновление ПО не требуется");

// "Найдено N записей": the number of lines of a fetched page.
inline QString LinesFound(qsizetype count)
{
    return QStringLiteral("Найдено %1 записей").arg(count);
}

} // namespace Texts
