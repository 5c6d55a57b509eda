#include "core/update/UpdateProgressText.h"

namespace UpdateProgressText {

QString Step(int number, int count, const QString& title)
{
    const QString head = QStringLiteral("Шаг %1 из %2").arg(number).arg(count);
    return title.isEmpty() ? head : head + QStringLiteral(": ") + title;
}

QString TimeLeft(int seconds)
{
    // Negative input, UpdateView's mark for no wait, comes out as 0 seconds.
    seconds = qMax(0, seconds);
    if (seconds < 60)
        return QStringLiteral("Осталось %1 с").arg(seconds);
    return QStringLiteral("Осталось %1 мин %2 с").arg(seconds / 60).arg(seconds % 60);
}

QString Versions(const QString& before, const QString& after)
{
    const QString unknown = QStringLiteral("неизвестна");
    // One arg() call fills both places, so a "%2" inside the first version stays as text.
    return QStringLiteral("Версия ПО до обновления: %1\nЗаписана версия ПО: %2")
        .arg(before.isEmpty() ? unknown : before, after.isEmpty() ? unknown : after);
}

} // namespace UpdateProgressText
