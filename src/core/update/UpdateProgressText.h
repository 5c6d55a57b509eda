#pragma once

#include <QString>

// The texts that the update page and kmctl show beside the status line, the same in both.
namespace UpdateProgressText {

// "Шаг 3 из 5: Подключение по Telnet".
QString Step(int number, int count, const QString& title);
// "Осталось 1 мин 25 с", "Осталось 40 с".
QString TimeLeft(int seconds);
// "Версия ПО до обновления: 3.13\nЗаписана версия ПО: 3.14.2.22".
QString Versions(const QString& before, const QString& after);

} // namespace UpdateProgressText
