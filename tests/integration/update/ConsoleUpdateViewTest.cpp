#include "cli/ConsoleUpdateView.h"
#include "cli/ProvisionWorker.h"

#include <gtest/gtest.h>

namespace {

// A restart wait of 120 s as the update drives it: the bar and the time left, once a second.
QString Wait(bool terminal, bool progressLines = false)
{
    QString out;
    QTextStream err(&out);
    ConsoleUpdateView view(err, terminal, progressLines);
    view.SetStep(5, 5, QStringLiteral("Перезапуск устройства"));
    view.SetStatus(QStringLiteral("Устройство перезагружается. Ожидайте ..."));
    view.SetProgress(120, 0);
    view.SetTimeLeft(120);
    for (int tick = 1; tick <= 120; ++tick) {
        view.SetProgress(120, tick);
        view.SetTimeLeft(tick < 120 ? 120 - tick : -1);
    }
    view.SetStatus(QStringLiteral("Устройство перезагружено"));
    view.SetProgress(0, 0);
    view.SetVersions(QStringLiteral("3.13"), QStringLiteral("3.14.2.22"));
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
    EXPECT_TRUE(tty.contains(QStringLiteral("] 50%  Осталось 1 мин 0 с"))) << tty.right(300).toStdString();
    EXPECT_EQ(tty.count(QLatin1Char('\n')), 5) << "lines only for steps, statuses and versions";
    EXPECT_TRUE(tty.endsWith(QStringLiteral("Записана версия ПО: 3.14.2.22\n")));
}

// Run by the bench, the verb also tells each change of its progress as a line the bench's worker takes
// out of its standard error (trickled in pieces) and passes on; the rest of the log stays as it was.
TEST(ConsoleUpdateView, ProgressLinesForTheBenchAreTakenOutWhole)
{
    const QByteArray log = Wait(false, true).toUtf8();
    QByteArray buffer;
    QList<QPair<int, int>> progress;
    for (qsizetype i = 0; i < log.size(); i += 7) {
        buffer += log.mid(i, 7);
        progress += ProvisionWorker::TakeProgress(buffer);
    }
    EXPECT_EQ(QString::fromUtf8(buffer), Wait(false)) << buffer.toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), qMakePair(0, -1));
    EXPECT_TRUE(progress.contains(qMakePair(50, 60)));
    EXPECT_EQ(progress.last(), qMakePair(-1, -1)); // the bar gone at the end
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_NE(progress[i], progress[i - 1]) << "only changes are told";

    // A stranger's lines: cut short, out of range, not numbers; a line without its end waits for it.
    QByteArray hostile = "kmctl-progress 50\nkmctl-progress 999 10\nkmctl-progress 5 -7\nkmctl-progress x y\n"
                         "kmctl-progress 1 2 3\nwarning: kmctl-progress 7 7\nkmctl-progress 42 80";
    EXPECT_TRUE(ProvisionWorker::TakeProgress(hostile).isEmpty());
    EXPECT_EQ(hostile, QByteArray("warning: kmctl-progress 7 7\nkmctl-progress 42 80"));
    hostile += "\n";
    EXPECT_EQ(ProvisionWorker::TakeProgress(hostile), (QList<QPair<int, int>>{{42, 80}}));
    EXPECT_EQ(hostile, QByteArray("warning: kmctl-progress 7 7\n"));
}

} // namespace
