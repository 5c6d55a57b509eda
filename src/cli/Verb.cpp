#include "cli/Verb.h"

#include "core/diag/PrintableText.h"
#include "core/diag/SafeFile.h"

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
        // The negative width pads on the right: "--adapter NAME" has 14 characters and gets 8
        // spaces. Longer names are not cut, they push their description to the right.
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
    c.err << "kmctl " << Name() << ": " << PrintableText::Lines(text) << Qt::endl;
    if (!c.reported) {
        QJsonObject o{{QStringLiteral("Error"), text}};
        if (!c.adapterOutcome.isEmpty())
            o.insert(QStringLiteral("Adapter"), c.adapterOutcome);
        if (c.json)
            PrintJson(c, o);
        else
            HandOver(o);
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

void Verb::HandOver(const QJsonObject& object)
{
    const QString path = qEnvironmentVariable(OutcomeVariable);
    if (path.isEmpty())
        return;
    // Never through a link or into a FIFO or device: a name planted there gets nothing.
    SafeFile::Write(path, QJsonDocument(object).toJson(QJsonDocument::Compact), SafeFile::Mode::Truncate);
}

void Verb::PrintJson(CliContext& c, const QJsonObject& object)
{
    HandOver(object);
    c.out << QJsonDocument(object).toJson(QJsonDocument::Compact) << Qt::endl;
    c.reported = true;
}
