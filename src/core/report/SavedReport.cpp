#include "core/report/SavedReport.h"

#include "core/record/ProvisionRecord.h"
#include "core/session/TDevice.h"
#include "core/configure/writers/StatusRowSink.h"
#include "core/configure/choices/ConfigSummary.h"

#include <QStringList>

const QString SavedReport::Mask = QStringLiteral("••••••");

namespace {

QString Esc(const QString& text)
{
    return text.toHtmlEscaped();
}

QString Row(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><th align=\"left\">%1</th><td>%2</td></tr>\n").arg(Esc(label), Esc(value));
}

// A secret as the report shows it: always the same mask, so not even its length shows.
QString Masked(const QString& secret)
{
    return secret.isEmpty() ? QString() : SavedReport::Mask;
}

QString Known(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("не известен") : text;
}

QString OutcomeText(const ProvisionRecord& r)
{
    switch (r.outcome) {
    case ProvisionRecord::Outcome::Provisioned:
        return QStringLiteral("выполнено");
    case ProvisionRecord::Outcome::Interrupted:
        return QStringLiteral("прервано");
    case ProvisionRecord::Outcome::Skipped:
        return QStringLiteral("пропущено");
    case ProvisionRecord::Outcome::Failed:
        break;
    }
    return QStringLiteral("ошибка");
}

// The word agrees with the row's caption: "Применение настроек" is neuter, every other caption feminine.
QString AreaText(StatusRow area, const QString& word)
{
    const bool neuter = area == StatusRow::Apply;
    if (word == QLatin1String("ok"))
        return neuter ? QStringLiteral("записано") : QStringLiteral("записана");
    if (word == QLatin1String("failed"))
        return QStringLiteral("ошибка");
    if (word == QLatin1String("skipped"))
        return neuter ? QStringLiteral("не менялось") : QStringLiteral("не менялась");
    return word;
}

} // namespace

QString SavedReport::Html(const ProvisionRecord& r, const QString& devType, const TDevice& device, bool card)
{
    const ConfigSummary s = BuildConfigSummary(devType, device);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                                  "<title>Отчёт о настройке терминала</title></head><body>\n"
                                  "<h2>Отчёт о настройке терминала</h2>\n<table cellpadding=\"3\">\n");
    html += Row(QStringLiteral("Тип терминала"), devType);
    html += Row(QStringLiteral("Модель"), r.model.isEmpty() ? devType : r.model);
    html += Row(QStringLiteral("Серийный номер"), Known(r.serial));
    html += Row(QStringLiteral("MAC-адрес"), Known(r.mac));
    html += Row(QStringLiteral("ПО до"), Known(r.firmwareBefore));
    html += Row(QStringLiteral("ПО после"), Known(r.firmwareAfter));
    if (r.started.isValid())
        html += Row(QStringLiteral("Начато"), r.started.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    html += Row(QStringLiteral("Итог"), r.error.isEmpty() ? OutcomeText(r) : OutcomeText(r) + QStringLiteral(": ") + r.error);
    html += QStringLiteral("</table>\n");

    if (!r.rows.isEmpty()) {
        html += QStringLiteral("<h3>Запись настроек</h3>\n<table cellpadding=\"3\">\n");
        for (int i = 0; i < StatusRowCount; ++i) {
            const auto area = static_cast<StatusRow>(i);
            const QString word = r.rows.value(StatusRowKey(area)).toString();
            if (!word.isEmpty())
                html += Row(StatusRowCaption(area), AreaText(area, word));
        }
        html += QStringLiteral("</table>\n");
    }

    html += QStringLiteral("<h3>Записанные настройки</h3>\n<table cellpadding=\"3\">\n");
    QStringList ports;
    // A port whose role the terminal does not take (shown blank on the summary) is left out, not listed empty.
    for (int i = 0; i < 4; ++i)
        if (s.lanLabelsVisible[i] && !s.lanLabels[i].trimmed().isEmpty())
            ports << QStringLiteral("LAN%1: %2").arg(i + 1).arg(s.lanLabels[i]);
    for (int i = 0; i < 2; ++i)
        if (s.phoneLabelsVisible[i])
            ports << QStringLiteral("%1: %2").arg(s.phoneCaptions[i], s.phoneLabels[i]);
    if (!ports.isEmpty())
        html += Row(QStringLiteral("Порты"), ports.join(QStringLiteral(", ")));
    if (s.internetEnabled) {
        html += Row(QStringLiteral("Логин PPPoE"), s.login);
        html += Row(QStringLiteral("Пароль PPPoE"), Masked(s.password));
    }
    for (int i = 0; i < 2; ++i)
        if (s.phoneUsed[i]) {
            html += Row(s.phoneCaptions[i] + QStringLiteral(": номер"), s.phoneNumbers[i]);
            html += Row(s.phoneCaptions[i] + QStringLiteral(": пароль"), Masked(s.phonePasswords[i]));
        }
    if (s.domainEnabled)
        html += Row(QStringLiteral("SIP-домен"), s.domain);
    if (device.HasWifi) {
        html += Row(QStringLiteral("WiFi"), s.wifiOn ? QStringLiteral("включён") : QStringLiteral("выключен"));
        if (s.wifiOn) {
            html += Row(QStringLiteral("Имя сети WiFi"), s.ssid);
            html += Row(QStringLiteral("Защита WiFi"), s.securityName);
            html += Row(QStringLiteral("Ключ WiFi"), Masked(s.wifiKey));
        }
    }
    if (s.p2pEnabled) {
        html += Row(QStringLiteral("Порты uTorrent"), s.torrentPorts);
        html += Row(QStringLiteral("Порты DC++ TCP"), s.dcTcpPorts);
        html += Row(QStringLiteral("Порты DC++ UDP"), s.dcUdpPorts);
    }
    html += QStringLiteral("</table>\n");

    if (card) {
        html += QStringLiteral("<h3>Карточка абонента</h3>\n<table cellpadding=\"3\" border=\"1\">\n");
        if (device.HasWifi && s.wifiOn) {
            html += Row(QStringLiteral("Имя сети WiFi"), s.ssid);
            html += Row(QStringLiteral("Ключ WiFi"), s.wifiKey);
        } else {
            html += Row(QStringLiteral("WiFi"), QStringLiteral("выключен"));
        }
        html += QStringLiteral("</table>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html;
}

QString SavedReport::FileName(const ProvisionRecord& r, const QString& suffix)
{
    QString name = QStringLiteral("report");
    for (const QString& part : {r.model, r.serial}) {
        QString clean;
        for (const QChar c : part)
            if ((c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                c == QLatin1Char('.'))
                clean += c;
        clean = clean.left(40);
        while (clean.startsWith(QLatin1Char('.')))
            clean.remove(0, 1);
        if (!clean.isEmpty())
            name += QLatin1Char('-') + clean;
    }
    return name + QLatin1Char('.') + suffix;
}
