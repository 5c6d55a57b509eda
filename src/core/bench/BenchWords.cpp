#include "core/bench/BenchWords.h"

#include "core/record/ProvisionRecord.h"
#include "core/configure/writers/StatusRowSink.h"

#include <QStringList>

namespace BenchWords {

QString Step(const QString& step)
{
    if (step == QLatin1String("identify"))
        return QStringLiteral("определение терминала");
    if (step == QLatin1String("update"))
        return QStringLiteral("обновление ПО");
    if (step == QLatin1String("configure"))
        return QStringLiteral("запись настроек");
    return step;
}

QString StepStarted(const QString& step)
{
    if (step == QLatin1String("identify"))
        return QStringLiteral("терминал опознаётся");
    if (step == QLatin1String("update"))
        return QStringLiteral("ПО терминала обновляется");
    if (step == QLatin1String("configure"))
        return QStringLiteral("в терминал записываются настройки");
    return Step(step);
}

QString Outcome(const ProvisionRecord& r)
{
    switch (r.outcome) {
    case ProvisionRecord::Outcome::Provisioned:
        return QStringLiteral("подготовлен");
    case ProvisionRecord::Outcome::Interrupted:
        return QStringLiteral("прерван");
    case ProvisionRecord::Outcome::Skipped:
        return QStringLiteral("пропущен");
    case ProvisionRecord::Outcome::Failed:
        break;
    }
    return QStringLiteral("не подготовлен");
}

QString TerminalLine(const ProvisionRecord& r, const QString& type)
{
    QString text = r.model.isEmpty() ? type : r.model;
    if (!r.serial.isEmpty())
        text += QStringLiteral(" (серийный номер %1)").arg(r.serial);
    const QString unknown = QStringLiteral("?");
    text += QStringLiteral(", ПО %1 → %2")
                .arg(r.firmwareBefore.isEmpty() ? unknown : r.firmwareBefore,
                     r.firmwareAfter.isEmpty() ? unknown : r.firmwareAfter);
    // The rows grouped by how they ended, in the page's order and with its captions (hidden ones left out).
    const struct
    {
        const char* word;
        const char16_t* words;
    } groups[] = {
        {"ok", u"выполнено"}, {"failed", u"не удалось"}, {"planned", u"запланировано"}, {"skipped", u"пропущено"}};
    for (const auto& g : groups) {
        QStringList rows;
        for (int i = 0; i < StatusRowCount; ++i) {
            const auto row = static_cast<StatusRow>(i);
            const QString state = r.rows.value(StatusRowKey(row)).toString();
            if (state == QLatin1String(g.word))
                rows << StatusRowCaption(row);
        }
        if (!rows.isEmpty())
            text += QStringLiteral("; %1: %2").arg(QString::fromUtf16(g.words), rows.join(QStringLiteral(", ")));
    }
    const QString seconds = QString::number(double(r.started.msecsTo(r.ended)) / 1000.0, 'f', 1);
    switch (r.outcome) {
    case ProvisionRecord::Outcome::Provisioned:
        text += QStringLiteral("; терминал подготовлен за %1 с").arg(seconds);
        break;
    case ProvisionRecord::Outcome::Interrupted:
        text += QStringLiteral("; работа с терминалом прервана через %1 с").arg(seconds);
        break;
    case ProvisionRecord::Outcome::Skipped:
        text += QStringLiteral("; терминал пропущен");
        break;
    case ProvisionRecord::Outcome::Failed:
        text += QStringLiteral("; терминал не подготовлен (%1 с)").arg(seconds);
        break;
    }
    if (!r.error.isEmpty())
        text += QStringLiteral(": ") + r.error;
    return text;
}

} // namespace BenchWords
