#include "cli/IdentifyLines.h"

#include "core/diag/PrintableText.h"
#include "core/session/TerminalType.h"

#include <QJsonArray>

namespace IdentifyLines {

namespace {

// A terminal's text goes to a person's terminal escaped as every console line is (control and
// bidirectional characters shown, not acted on); line breaks stay where `keepBreaks` allows them.
QString Printable(const QString& text, bool keepBreaks = false)
{
    return keepBreaks ? PrintableText::Lines(text) : PrintableText::Escape(text);
}

} // namespace

QString PageName(int page)
{
    switch (page) {
    case 7:
        return QStringLiteral("типы подключения портов");
    case 8:
        return QStringLiteral("доступ в интернет (PPPoE)");
    case 9:
        return QStringLiteral("телефонию (SIP)");
    case 10:
        return QStringLiteral("WiFi");
    case 11:
        return QStringLiteral("порты файлообменных программ (uTorrent, DC++)");
    default:
        return QString();
    }
}

QStringList Lines(const QJsonObject& facts)
{
    const QString type = facts.value(QStringLiteral("DevType")).toString();
    QString model = facts.value(QStringLiteral("DevText")).toString();
    if (model.isEmpty())
        model = facts.value(QStringLiteral("Name")).toString();
    model = Printable(model);
    const QString version = Printable(facts.value(QStringLiteral("VersionText")).toString());
    const bool identified = !version.isEmpty();

    QStringList lines;
    lines << (model.isEmpty() ? QStringLiteral("Терминал типа %1 не опознан.").arg(type)
                              : QStringLiteral("Терминал: %1 (тип %2)").arg(model, type));
    if (identified)
        lines << QStringLiteral("Версия ПО: %1").arg(version);
    else
        lines << QStringLiteral("Версия ПО не прочитана.");

    // The verdict in page 5's words; the KMB types are not updated by the program at all.
    if (identified) {
        const QString verdict = facts.value(QStringLiteral("Verdict")).toString();
        const QString said =
            Printable(facts.value(QStringLiteral("Debug")).toObject().value(QStringLiteral("AttText")).toString());
        if (!IsUpdateType(type))
            lines << QStringLiteral("ПО терминалов этого типа программа не обновляет.");
        else if (!verdict.isEmpty() && !said.isEmpty())
            lines << (said.endsWith(QLatin1Char('.')) ? said : said + QLatin1Char('.'));
    }

    QStringList pages;
    for (const QJsonValue& page : facts.value(QStringLiteral("Chain")).toArray()) {
        const QString name = PageName(page.toInt());
        if (!name.isEmpty())
            pages << name;
    }
    if (identified && !pages.isEmpty())
        lines << QStringLiteral("Можно настроить: %1").arg(pages.join(QStringLiteral(", ")));
    // What the terminal's answer says against the choice: never passed in silence.
    for (const QJsonValue& warning : facts.value(QStringLiteral("Warnings")).toArray())
        lines << QStringLiteral("Внимание: %1").arg(Printable(warning.toString()));
    const QString error = Printable(facts.value(QStringLiteral("Error")).toString(), true);
    if (!error.isEmpty())
        lines << QStringLiteral("Ошибка: %1").arg(error);
    return lines;
}

} // namespace IdentifyLines
