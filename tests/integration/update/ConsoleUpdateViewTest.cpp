#include "cli/ConsoleUpdateView.h"

#include <gtest/gtest.h>

namespace {

// A restart wait of 120 s as the update drives it: the bar and the time left, once a second.
QString Wait(bool terminal)
{
    QString out;
    QTextStream err(&out);
    ConsoleUpdateView view(err, terminal);
    view.SetStep(5, 5, QStringLiteral("Перезапуск устройства"));
    view.SetStatus(QStringLiteral("Устройство перезагружается. Ожидайте ..."));
    view.SetProgress(120, 0);
    view.SetTimeLeft(120);
    for (int tick = 1; tick <= 120; ++tick) {
        view.SetProgress(120, tick);
        // The last tick passes -1, not 0, and the log is expected to hold no countdown line for
        // zero.
        view.SetTimeLeft(tick < 120 ? 120 - tick : -1);
    }
    view.SetStatus(QStringLiteral("Устройство перезагружено"));
    view.SetProgress(0, 0);
    view.SetVersions(QStringLiteral("3.13"), QStringLiteral("3.14.2.22"));
    // QTextStream buffers, so the string is complete after the flush.
    err.flush();
    return out;
}

TEST(ConsoleUpdateView, CountdownInPlaceOnATerminalAndEveryTenSecondsElsewhere)
{
    const QString log = Wait(false);
    EXPECT_TRUE(log.startsWith(QStringLiteral("Шаг 5 из 5: Перезапуск устройства\n"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Осталось")), 12) << log.toStdString(); // 120, 110, ..., 10
    EXPECT_TRUE(log.contains(QStringLiteral("\nОсталось 1 мин 50 с\n")));
    EXPECT_FALSE(log.contains(QLatin1Char('\r'))) << "no redrawing in a log";
    EXPECT_FALSE(log.contains(QLatin1Char('\x1b')));
    EXPECT_TRUE(log.endsWith(QStringLiteral("Версия ПО до обновления: 3.13\nЗаписана версия ПО: 3.14.2.22\n")));

    const QString tty = Wait(true);
    // Tick 60 of 120 gives 50% with 60 s left.
    EXPECT_TRUE(tty.contains(QStringLiteral("] 50%  Осталось 1 мин 0 с"))) << tty.right(300).toStdString();
    // One step, two statuses and two versions make five.
    EXPECT_EQ(tty.count(QLatin1Char('\n')), 5) << "lines only for steps, statuses and versions";
    EXPECT_TRUE(tty.endsWith(QStringLiteral("Записана версия ПО: 3.14.2.22\n")));
}

} // namespace
