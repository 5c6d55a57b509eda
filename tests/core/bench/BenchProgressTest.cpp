// A child's progress lines as the bench reads them: the line format and what it refuses, the lines cut
// from bytes that come in any pieces, and which reports become a console line.
#include "core/bench/BenchProgress.h"
#include "core/bench/ProgressLines.h"
#include "core/bench/ProgressPacing.h"

#include <gtest/gtest.h>

namespace {

TEST(BenchProgress, ALineGoesAndComesBackWhole)
{
    BenchProgress p{QStringLiteral("update"), QStringLiteral("Шаг 4 из 5: Загрузка и запись ПО"),
                    QStringLiteral("Загрузка ПО на устройство..."), 45, 80};
    const QByteArray line = p.ToLine();
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    const auto back = BenchProgress::FromLine(line.chopped(1));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    // Members left out are "none".
    const auto bare = BenchProgress::FromLine(R"({"Step":"configure"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->percent, -1);
    EXPECT_EQ(bare->secondsLeft, -1);
    EXPECT_TRUE(bare->stage.isEmpty());
}

TEST(BenchProgress, WhatIsNotALineOfTheFormIsRefused)
{
    const QByteArray longText = QByteArray(BenchProgress::kMaxText + 1, 'x');
    const struct
    {
        const char* what;
        QByteArray line;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "Шаг 4 из 5"},
        {"binary", QByteArray("\x00\xff\xfe{\x01", 5)},
        {"an array", R"([{"Step":"update"}])"},
        {"no step", R"({"Percent":5})"},
        {"a stranger's step", R"({"Step":"rm -rf"})"},
        {"a step of another type", R"({"Step":7})"},
        {"percent above 100", R"({"Step":"update","Percent":101})"},
        {"percent below -1", R"({"Step":"update","Percent":-2})"},
        {"a fraction", R"({"Step":"update","Percent":4.5})"},
        {"percent as text", R"({"Step":"update","Percent":"45"})"},
        {"a countdown of years", R"({"Step":"update","SecondsLeft":1e12})"},
        {"a status of another type", R"({"Step":"update","Status":{"a":1}})"},
        {"a text too long", R"({"Step":"update","Status":")" + longText + R"("})"},
        {"a line too long", R"({"Step":"update","Status":"x"})" + QByteArray(BenchProgress::kMaxLine, ' ')},
        {"cut short", R"({"Step":"update","Perc)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(BenchProgress::FromLine(c.line));
    }
}

TEST(ProgressLines, LinesComeWholeHoweverTheBytesArrive)
{
    const QByteArray stream = QByteArray(R"({"Step":"update","Percent":1})") + '\n' +
                              R"({"Step":"update","Percent":2})" + '\n' + R"({"Step":"upd)";
    for (const int piece : {1, 2, 7, 1000}) {
        SCOPED_TRACE(piece);
        ProgressLines lines(BenchProgress::kMaxLine);
        QList<QByteArray> got;
        for (qsizetype i = 0; i < stream.size(); i += piece)
            got += lines.Feed(stream.mid(i, piece));
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(BenchProgress::FromLine(got[1])->percent, 2);
        // The unfinished line is finished by the next bytes.
        got = lines.Feed(QByteArray("ate\",\"Percent\":3}\n"));
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(BenchProgress::FromLine(got[0])->percent, 3);
    }
}

TEST(ProgressLines, AnOversizedLineIsDroppedWholeAndTheNextIsTaken)
{
    ProgressLines lines(64);
    // Trickled in pieces well past the bound: nothing of it is kept or returned.
    QList<QByteArray> got;
    for (int i = 0; i < 10000; ++i)
        got += lines.Feed(QByteArray(100, 'A'));
    EXPECT_TRUE(got.isEmpty());
    got = lines.Feed(QByteArray("tail of the long one\nshort\n"));
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], QByteArray("short"));
    EXPECT_EQ(lines.Dropped(), 1);
    // A line exactly at the bound is taken; one byte more is not.
    got = lines.Feed(QByteArray(64, 'b') + '\n' + QByteArray(65, 'c') + '\n');
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].size(), 64);
    EXPECT_EQ(lines.Dropped(), 2);
}

TEST(ProgressLines, AFloodOfLinesComesThroughInOrder)
{
    ProgressLines lines(BenchProgress::kMaxLine);
    QByteArray flood;
    for (int i = 0; i < 20000; ++i)
        flood += BenchProgress{QStringLiteral("update"), {}, {}, i % 101, -1}.ToLine();
    const QList<QByteArray> got = lines.Feed(flood);
    ASSERT_EQ(got.size(), 20000);
    EXPECT_EQ(BenchProgress::FromLine(got.last())->percent, 19999 % 101);
}

BenchProgress Update(const char* stage, const char* status, int percent, int left)
{
    return {QStringLiteral("update"), QString::fromUtf8(stage), QString::fromUtf8(status), percent, left};
}

// Each report at its program time, and whether it printed.
TEST(ProgressPacing, ANewStepAndAWaitAtOnceTheRestAtTheirPace)
{
    const struct
    {
        qint64 at;
        BenchProgress p;
        bool printed;
    } steps[] = {
        {0, Update("Шаг 1 из 5: Включение Telnet", "", -1, -1), true},                   // a new step: at once
        {100, Update("Шаг 1 из 5: Включение Telnet", "", -1, -1), false},                // nothing new
        {200, Update("Шаг 1 из 5: Включение Telnet", "Включаем Telnet", -1, -1), false}, // a status: too soon
        {3200, Update("Шаг 1 из 5: Включение Telnet", "Перезагружаем", -1, -1), true},   // its gap passed: the latest
        {3300, Update("Шаг 2 из 5: Перезагрузка устройства", "", -1, -1), false},        // a stage: too soon
        {3400, Update("Шаг 2 из 5: Перезагрузка устройства", "", -1, 60), true},         // a wait begins: at once
        {4400, Update("Шаг 2 из 5: Перезагрузка устройства", "", -1, 59), false},        // a countdown: every 10 s
        {13300, Update("Шаг 2 из 5: Перезагрузка устройства", "", -1, 50), false},
        {13400, Update("Шаг 2 из 5: Перезагрузка устройства", "", -1, 50), true},
        {14000, Update("Шаг 4 из 5: Загрузка и запись ПО", "", 1, -1), false},
        {16400, Update("Шаг 4 из 5: Загрузка и запись ПО", "", 30, -1), true},
        {17000, Update("Шаг 4 из 5: Загрузка и запись ПО", "", 60, -1), false},
        {26400, Update("Шаг 4 из 5: Загрузка и запись ПО", "", 99, -1), true},
        {26401, {QStringLiteral("configure"), QStringLiteral("Настройка WiFi"), {}, -1, -1}, true}, // a new step
        {26500, {QStringLiteral("configure"), QStringLiteral("Перезагрузка"), {}, -1, -1}, false},
        {26600,
         {QStringLiteral("configure"), QStringLiteral("Перезагрузка"), QStringLiteral("Ожидание"), -1, 91},
         true},
    };
    ProgressPacing pacing;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        EXPECT_EQ(pacing.Take(s.p, s.at).has_value(), s.printed);
    }
}

TEST(ProgressPacing, TheLineSaysTheStepWhatItWaitsForAndTheTimeLeft)
{
    EXPECT_EQ(
        ProgressPacing::Text(Update("Шаг 5 из 5: Перезапуск устройства", "Извлечение файла....", -1, 80)),
        QStringLiteral("обновление ПО: Шаг 5 из 5: Перезапуск устройства; Извлечение файла....; осталось 1 мин 20 с"));
    EXPECT_EQ(ProgressPacing::Text(Update("Шаг 4 из 5: Загрузка и запись ПО", "", 45, -1)),
              QStringLiteral("обновление ПО: Шаг 4 из 5: Загрузка и запись ПО; 45 %"));
    EXPECT_EQ(ProgressPacing::Text({QStringLiteral("configure"), QStringLiteral("Перезагрузка"),
                                    QStringLiteral("Ожидание перезагрузки терминала"), -1, 9}),
              QStringLiteral("запись настроек: Перезагрузка; Ожидание перезагрузки терминала; осталось 9 с"));
}

} // namespace
