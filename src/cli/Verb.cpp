#include "cli/Verb.h"

#include "core/diag/SafeFile.h"

#include "core/diag/PrintableText.h"
#include <QJsonDocument>
#include <QJsonObject>

QString ExitStatus::HelpText()
{
    return QStringLiteral("Exit status (every verb):\n"
                          "  0    done\n"
                          "  1    failed (the output says what; with --json its Error member)\n"
                          "  2    wrong usage, or input refused before anything was sent\n"
                          "  3    nothing to do (for example no update needed)\n"
                          "  130  interrupted by Ctrl-C or SIGTERM (the work stopped, the adapter restored)\n");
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
    QString text = QStringLiteral("Usage: kmctl %1 [options]\n\n%2\n").arg(Name(), Summary());
    if (!own.isEmpty())
        text += QStringLiteral("\nOptions:\n") + OptionLines(own);
    text += QStringLiteral("\nCommon options:\n") + OptionLines(common);
    if (!OutputHelp().isEmpty())
        text += QStringLiteral("\nOutput:\n") + OutputHelp();
    text += QStringLiteral("\nExample:\n  %1\n").arg(Example());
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
