#include "Verb.h"

#include "diag/PrintableText.h"

#include <QJsonDocument>
#include <QJsonObject>

QString ExitStatus::HelpText()
{
    return QStringLiteral("Код завершения (у всех команд):\n"
                          "  0    сделано\n"
                          "  1    не удалось (вывод говорит, что именно; с --json — член Error)\n"
                          "  2    неверный вызов или ввод отклонён до того, как что-либо отправлено\n"
                          "  3    делать нечего (например, обновление не требуется)\n"
                          "  130  прервано по Ctrl-C или SIGTERM (работа остановлена, сетевая карта восстановлена)\n");
}

QString Verb::OptionLines(const QList<QCommandLineOption>& options)
{
    QString text;
    for (const auto& option : options) {
        QString names = QStringLiteral("--") + option.names().first();
        if (!option.valueName().isEmpty())
            names += QLatin1Char(' ') + option.valueName();
        text += QStringLiteral("  %1  %2\n").arg(names, -22).arg(option.description());
    }
    return text;
}

QString Verb::Help(const QList<QCommandLineOption>& common) const
{
    const auto own = Options();
    QString text = QStringLiteral("Вызов: kmctl %1 [параметры]\n\n%2\n").arg(Name(), Summary());
    if (!own.isEmpty())
        text += QStringLiteral("\nПараметры:\n") + OptionLines(own);
    text += QStringLiteral("\nОбщие параметры:\n") + OptionLines(common);
    if (!OutputHelp().isEmpty())
        text += QStringLiteral("\nВывод:\n") + OutputHelp();
    text += QStringLiteral("\nПример:\n  %1\n").arg(Example());
    return text;
}

int Verb::Fail(CliContext& c, int status, const QString& text) const
{
    c.err << "kmctl " << Name() << ": " << TerminalText(text) << Qt::endl;
    if (c.json && !c.reported) {
        QJsonObject o{{QStringLiteral("Error"), text}};
        if (!c.adapterOutcome.isEmpty())
            o.insert(QStringLiteral("Adapter"), c.adapterOutcome);
        PrintJson(c, o);
    }
    return status;
}

QString Verb::TerminalText(const QString& text)
{
    // One line: a text's own line breaks (a box's two sentences) become spaces, and every other control
    // character is shown escaped, so nothing a peer or the command line supplied forges a line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = PrintableText::Escape(line);
    return lines.join(QLatin1Char(' '));
}

QString Verb::BoxText(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = PrintableText::Escape(line);
    return lines.join(QLatin1Char('\n'));
}

void Verb::PrintJson(CliContext& c, const QJsonObject& object)
{
    c.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << Qt::endl;
    c.reported = true;
}
