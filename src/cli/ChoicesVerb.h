#pragma once

#include "cli/Verb.h"

// kmctl choices: prints a commented template of the configuration choices that apply to a terminal type,
// the file `kmctl configure` reads. With --from-device the terminal is identified first and the template is
// filled with what it holds after the wizard's untouched pages (passwords left empty); --adapter moves an
// adapter around that identification as identify does. Exit status 0, 1
// when the terminal could not be identified, 2 for wrong usage.
class ChoicesVerb : public Verb
{
public:
    QString Name() const override { return QStringLiteral("choices"); }
    QString Summary() const override
    {
        return QStringLiteral("Вывести шаблон файла настроек для типа терминала или для подключённого терминала.");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override { return QStringLiteral("kmctl choices --type KMB-RG:rev.C > terminal.ini"); }
    int Execute(CliContext& context) override;
};
