// A terminal's end as the bench tells it to a person: one Russian sentence whatever way it ended.
#include "core/bench/BenchWords.h"
#include "core/record/ProvisionRecord.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(BenchWords, ATerminalsEndInOneSentence)
{
    using O = ProvisionRecord::Outcome;
    const struct
    {
        const char* what;
        O outcome;
        const char* model;
        const char* serial;
        const char* error;
        const char* line;
    } cases[] = {
        {"provisioned", O::Provisioned, "KMA-RG 7702W", "VRN1", "",
         "KMA-RG 7702W (серийный номер VRN1), ПО 6.1.1 → 6.1.2; выполнено: Настройка доступа в Интернет, Перезагрузка; "
         "не удалось: Настройка WiFi; пропущено: Конфигурация портов; терминал подготовлен за 2.5 с"},
        {"failed, no model read", O::Failed, "", "", "Ошибка подключения: нет ответа",
         "KMA-RG, ПО 6.1.1 → 6.1.2; выполнено: Настройка доступа в Интернет, Перезагрузка; не удалось: Настройка WiFi; "
         "пропущено: Конфигурация портов; терминал не подготовлен (2.5 с): Ошибка подключения: нет ответа"},
        {"interrupted", O::Interrupted, "KMA-RG 7702W", "", "",
         "KMA-RG 7702W, ПО 6.1.1 → 6.1.2; выполнено: Настройка доступа в Интернет, Перезагрузка; не удалось: Настройка "
         "WiFi; пропущено: Конфигурация портов; работа с терминалом прервана через 2.5 с"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProvisionRecord r;
        r.outcome = c.outcome;
        r.model = QString::fromUtf8(c.model);
        r.serial = QString::fromUtf8(c.serial);
        r.error = QString::fromUtf8(c.error);
        r.firmwareBefore = QStringLiteral("6.1.1");
        r.firmwareAfter = QStringLiteral("6.1.2");
        r.started = QDateTime::fromMSecsSinceEpoch(1000000, Qt::UTC);
        r.ended = r.started.addMSecs(2500);
        r.rows = QJsonObject{{QStringLiteral("Reboot"), QStringLiteral("ok")},
                             {QStringLiteral("Internet"), QStringLiteral("ok")},
                             {QStringLiteral("WiFi"), QStringLiteral("failed")},
                             {QStringLiteral("Ports"), QStringLiteral("skipped")},
                             {QStringLiteral("Phones"), QStringLiteral("hidden")}};
        const QString line = BenchWords::TerminalLine(r, QStringLiteral("KMA-RG"));
        EXPECT_EQ(line, QString::fromUtf8(c.line));
        // No English word of the record's own values reaches the person.
        EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("\\b(ok|failed|skipped|hidden|provisioned|"
                                                                     "interrupted)\\b"))));
    }
    // The terminal done last, back after its reboot, with nothing read of its firmware.
    ProvisionRecord again;
    again.outcome = O::Skipped;
    again.serial = QStringLiteral("VRN1");
    again.error = QStringLiteral("x");
    EXPECT_EQ(BenchWords::TerminalLine(again, QStringLiteral("KMB-2")),
              QStringLiteral("KMB-2 (серийный номер VRN1), ПО ? → ?; терминал пропущен: x"));
}

} // namespace
