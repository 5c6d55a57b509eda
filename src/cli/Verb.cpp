#include "Verb.h"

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
    text += QStringLiteral("\nExample:\n  %1\n").arg(Example());
    return text;
}
