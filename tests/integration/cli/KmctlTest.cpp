#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// kmctl's own result, its standard output read as text.
struct KmctlRun
{
    int status;
    QString out;
    QString err;
};

KmctlRun Kmctl(const QStringList& args)
{
    const ProcessRun r = RunProcess(KmBin("kmctl"), args);
    // Filled by position, so the order must match the fields of KmctlRun; out and err are both
    // QString, and swapping those fields would still compile.
    return {r.status, r.Out(), r.err};
}

} // namespace

TEST(Kmctl, HelpAndVersion)
{
    const KmctlRun version = Kmctl({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the major version is pinned: 1.0 and 1.9 both pass, 2.0 fails.
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("kmctl 1."))) << version.out.toStdString();
}

// Each help says what exists: the general one the verbs and what all of them take, a verb's its own
// options and an example; no verb or option that is not there.
TEST(Kmctl, HelpSaysOnlyWhatExists)
{
    const struct
    {
        QStringList args;
        QStringList has;
        QStringList hasNot;
    } cases[] = {
        {{"--help"},
         {"  adapters  ", "  identify  ", "--log", "--dump", "--json", "--time-scale X", "kmctl КОМАНДА --help",
          "Код завершения (у всех команд):\n  0    сделано\n  1    не удалось", "  3    делать нечего",
          "  130  прервано", "man kmctl"},
         {"--adapter", "--yes", "--firmware-dir", "--type", "Пример:"}},
        {{"adapters", "--help"},
         {"Вызов: kmctl adapters [параметры]", "Общие параметры:\n  --log", "Пример:\n  kmctl adapters --json\n"},
         {"Параметры:\n\n", "\nПараметры:", "--type", "--adapter", "--yes", "identify", "Команды:"}},
        {{"identify", "--help"},
         {"Вызов: kmctl identify [параметры]", "\nПараметры:\n  --type TYPE", "--adapter NAME", "--firmware-dir DIR",
          "--update-mode", "Общие параметры:", "Пример:\n  kmctl identify --type KMB-RG", "\nВывод:\n",
          "  Error        "},
         {"--yes", "Команды:"}},
        {{"configure", "--help"},
         {"Вызов: kmctl configure [параметры]", "--choices FILE", "--dry-run", "\nВывод:\n", "  Steps        ",
          "  Areas        ", "  Adapter      ", "включает --no-user-account"},
         {"--yes", "Команды:"}},
    };
    for (const auto& c : cases) {
        const KmctlRun r = Kmctl(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString() + "\n" + r.out.toStdString());
        EXPECT_EQ(r.status, 0);
        for (const QString& text : c.has)
            EXPECT_TRUE(r.out.contains(text)) << "missing: " << text.toStdString();
        for (const QString& text : c.hasNot)
            EXPECT_FALSE(r.out.contains(text)) << "should not be there: " << text.toStdString();
    }
}

// The example of every verb is a command line the verb accepts.
TEST(Kmctl, EveryVerbsExampleParses)
{
    const KmctlRun general = Kmctl({"--help"});
    QStringList verbs;
    for (const QString& line : general.out.section(QStringLiteral("Команды:\n"), 1)
                                   .section(QStringLiteral("\n\n"), 0, 0)
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        verbs << line.trimmed().section(QLatin1Char(' '), 0, 0);
    ASSERT_GE(verbs.size(), 2) << general.out.toStdString();
    for (const QString& verb : verbs) {
        SCOPED_TRACE(verb.toStdString());
        const KmctlRun help = Kmctl({verb, "--help"});
        const QString example = help.out.section(QStringLiteral("Пример:\n  "), 1).section(QLatin1Char('\n'), 0, 0);
        QStringList args = example.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_FALSE(args.isEmpty());
        EXPECT_EQ(args.takeFirst(), QStringLiteral("kmctl"));
        EXPECT_EQ(args.value(0), verb);
        // --help ends the run once the whole line has parsed.
        const KmctlRun parsed = Kmctl(args << QStringLiteral("--help"));
        EXPECT_EQ(parsed.status, 0) << parsed.err.toStdString();
    }
}

TEST(Kmctl, AVerbRefusesOptionsItDoesNotTake)
{
    const KmctlRun r = Kmctl({"adapters", "--adapter", "eth0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("kmctl adapters --help"))) << r.err.toStdString();
}

TEST(Kmctl, WrongUsageExitsWithTwo)
{
    // The first entry is an empty argument list: calling kmctl with no verb counts as wrong usage
    // too.
    const QList<QStringList> cases = {
        {},
        {"no-such-verb"},
        {"--no-such-option"},
    };
    for (const auto& args : cases) {
        const KmctlRun r = Kmctl(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}
