// kmctl speaks Russian to a person: every refusal, error and help line, with only names in Latin letters.
// The manual pages, English and Russian, render cleanly and name every verb and option kmctl has.
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Common English words that no name holds: one of them in a line for a person means an English sentence.
const QSet<QString>& EnglishWords()
{
    static const QSet<QString> words{
        QStringLiteral("the"),      QStringLiteral("is"),       QStringLiteral("are"),      QStringLiteral("not"),
        QStringLiteral("has"),      QStringLiteral("have"),     QStringLiteral("could"),    QStringLiteral("cannot"),
        QStringLiteral("failed"),   QStringLiteral("was"),      QStringLiteral("were"),     QStringLiteral("be"),
        QStringLiteral("been"),     QStringLiteral("of"),       QStringLiteral("for"),      QStringLiteral("and"),
        QStringLiteral("with"),     QStringLiteral("needs"),    QStringLiteral("required"), QStringLiteral("unknown"),
        QStringLiteral("nothing"),  QStringLiteral("restored"), QStringLiteral("settings"), QStringLiteral("adapter"),
        QStringLiteral("adapters"), QStringLiteral("terminal"), QStringLiteral("usage"),    QStringLiteral("options"),
        QStringLiteral("option"),   QStringLiteral("example"),  QStringLiteral("output"),   QStringLiteral("missing"),
        QStringLiteral("value"),    QStringLiteral("after"),    QStringLiteral("lists"),    QStringLiteral("verb"),
        QStringLiteral("verbs"),    QStringLiteral("file"),     QStringLiteral("line"),     QStringLiteral("record"),
        QStringLiteral("bytes"),    QStringLiteral("serving"),  QStringLiteral("skipped"),  QStringLiteral("no"),
        QStringLiteral("yes"),      QStringLiteral("done"),     QStringLiteral("from"),     QStringLiteral("this"),
        QStringLiteral("that"),     QStringLiteral("number"),   QStringLiteral("above"),    QStringLiteral("only"),
        QStringLiteral("or"),       QStringLiteral("to"),       QStringLiteral("it"),       QStringLiteral("its"),
        QStringLiteral("folder"),   QStringLiteral("address"),  QStringLiteral("type"),     QStringLiteral("show"),
        QStringLiteral("print"),    QStringLiteral("write"),    QStringLiteral("default"),  QStringLiteral("unusable"),
        QStringLiteral("symbolic"), QStringLiteral("regular"),  QStringLiteral("link"),     QStringLiteral("kept"),
    };
    return words;
}

// The English words of a line once its names are taken out: options, environment variables, paths,
// terminal types, JSON objects and quoted values (JSON values and the terminal's own texts).
QStringList EnglishIn(QString line)
{
    if (line.trimmed().startsWith(QLatin1Char('{')))
        return {};
    // Quoted texts, "kmctl VERB", options, KM_ settings, paths, types, hyphenated names, file names and the
    // verbs listed at the start of a help line.
    static const QRegularExpression names(QStringLiteral("\"[^\"]*\"|\\bkmctl( [a-z-]+)?|--?[A-Za-z][A-Za-z0-9-]*|"
                                                         "\\bKM_[A-Z0-9_]+|\\S*/\\S*|\\bKM[AB]-[A-Za-z0-9:.-]+|"
                                                         "\\b[a-z]+-[a-z-]+\\b|\\b[\\w-]+\\.[a-z]{2,5}\\b|^  [a-z-]+  "));
    line.replace(names, QStringLiteral(" "));
    QStringList found;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QString w = it.next().captured();
        // Case counts: JSON members ("Failed", "Restored") are names; the words of a sentence are lower case.
        if (EnglishWords().contains(w))
            found << w;
    }
    return found;
}

// Every line of `text` that holds English, with the words found.
QStringList EnglishLines(const QString& text)
{
    QStringList flagged;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = EnglishIn(line);
        if (!words.isEmpty())
            flagged << line + QStringLiteral("   <- ") + words.join(QLatin1Char(' '));
    }
    return flagged;
}

QString Pid()
{
    return QString::number(::getpid());
}

} // namespace

// The checker itself: yesterday's English lines are caught, Russian lines with names pass.
TEST(KmctlLanguage, TheCheckerTellsEnglishFromNames)
{
    const char* english[] = {
        "kmctl: kmlan0 has its settings back",
        "kmctl: the adapters of this PC cannot be read",
        "kmctl identify: --type is required",
        "kmctl record: one FILE, and --json or --csv, not both",
        "kmctl: nothing to restore for eth1",
        "kmctl: serving /srv/tftp on 127.0.0.1:50100",
        "upgrader.tgz 1000 bytes 0.012 s 0 retransmissions",
        "ConfigSaved: no",
        "Usage: kmctl identify [options]",
    };
    for (const char* line : english)
        EXPECT_FALSE(EnglishIn(QString::fromUtf8(line)).isEmpty()) << line;
    const char* russian[] = {
        "kmctl identify: для --adapter нужен --type",
        "kmctl: сетевой карте kmlan0 возвращены прежние настройки",
        "kmctl record: /tmp/the/no.jsonl — не обычный файл",
        "  --no-user-account       Типы KMB: не входить под учётной записью пользователя.",
        "  Verdict      вывод об обновлении (\"update needed\", \"up to date\", ...)",
        "{\"Error\":\"the text of a JSON value\"}",
        "kmctl: неизвестный тип терминала: KMB-RG:rev.X",
        "Команды перечисляет kmctl --help.",
    };
    for (const char* line : russian)
        EXPECT_TRUE(EnglishIn(QString::fromUtf8(line)).isEmpty())
            << line << " <- " << EnglishIn(QString::fromUtf8(line)).join(' ').toStdString();
}

// Each verb's main refusals and errors, run for real: each says something, in Russian, with the documented
// exit status; standard output without --json holds no English either.
TEST(KmctlLanguage, RefusalsAndErrorsOfEveryVerbAreRussian)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString state = dir.filePath(QStringLiteral("state"));
    ASSERT_TRUE(QDir().mkpath(state));
    // Hostile restore records: a symbolic link and a binary file where records belong.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"),
                            state + QStringLiteral("/adapter-kmlink") + Pid() + QStringLiteral(".json")));
    {
        QFile bad(state + QStringLiteral("/adapter-kmbad") + Pid() + QStringLiteral(".json"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray("\x00\xff\x1b[31m{\"adapter\":", 16));
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString garbage = dir.filePath(QStringLiteral("garbage.jsonl"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a record\n\x01\x02 binary\n");
    }
    const QString emptyChoices = dir.filePath(QStringLiteral("empty.ini"));
    {
        QFile f(emptyChoices);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# nothing\n");
    }
    const QString none = dir.filePath(QStringLiteral("none"));
    const QString adapter = QStringLiteral("kmnone") + Pid();

    const struct
    {
        QStringList args;
        int status;
    } runs[] = {
        // First: every verb that moves an adapter sets the hostile records aside, and says so.
        {{"restore"}, 1},
        {{"restore", "--adapter", adapter}, 0},
        {{}, 2},
        {{"no-such-verb"}, 2},
        {{"--no-such-option"}, 2},
        {{"identify", "--bogus"}, 2},
        {{"identify", "--type"}, 2},
        {{"adapters", "--adapter", "eth0"}, 2},
        {{"identify"}, 2},
        {{"identify", "--type", "KMB-RG:rev.X"}, 2},
        {{"identify", "--type", "KMB-RG", "--time-scale", "abc"}, 2},
        {{"identify", "--type", "KMB-RG", "--budget", "0"}, 2},
        {{"identify", "--type", "KMB-RG", "--update-mode"}, 2},
        {{"identify", "--type", "KMB-RG", "--address", "10.0.0.1", "--pc-address", "10.9.9.9"}, 2},
        {{"identify", "--type", "KMB-RG", "--adapter", adapter}, 2},
        {{"configure"}, 2},
        {{"configure", "--type", "KMB-RG", "--choices", none}, 2},
        {{"configure", "--type", "KMB-RG", "--choices", fifo}, 2},
        {{"configure", "--type", "KMB-RG", "--choices", emptyChoices}, 2},
        {{"configure", "--type", "KMB-RG", "--choices", emptyChoices, "--budget", "x"}, 2},
        {{"choices"}, 2},
        {{"choices", "--type", "KMB-RG", "--adapter", adapter}, 2},
        {{"update"}, 2},
        {{"update", "--type", "KMB-RG"}, 1},
        {{"tftp-serve"}, 2},
        {{"tftp-serve", "--address", "127.0.0.1"}, 2},
        {{"tftp-serve", "--address", "127.0.0.1", "--dir", dir.path(), "--port", "70000"}, 2},
        {{"record", garbage, garbage}, 2},
        {{"record", "--json", "--csv", garbage}, 2},
        {{"record", none}, 1},
        {{"record", fifo}, 1},
        {{"record", "/dev/zero"}, 1},
        {{"record", garbage}, 0},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KM_STATE_DIR"), state);
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args.join(' ').toStdString());
        const ProcessRun r = RunProcess(KmBin("kmctl"), run.args, env, dir.path());
        EXPECT_EQ(r.status, run.status) << r.err.toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty() && r.Out().trimmed().isEmpty()) << "said nothing";
        const QStringList flagged = EnglishLines(r.err) + EnglishLines(r.Out());
        EXPECT_TRUE(flagged.isEmpty()) << flagged.join(QLatin1Char('\n')).toStdString();
        // Nothing a file or the command line supplied reaches the terminal as a control character.
        EXPECT_FALSE(r.err.contains(QChar(0x1b))) << r.err.toStdString();
    }
}

// The general help and each verb's help; provision's own option texts are excluded (they come with its
// rewrite), its summary is checked in the general help.
TEST(KmctlLanguage, EveryHelpIsRussian)
{
    const ProcessRun general = RunProcess(KmBin("kmctl"), {QStringLiteral("--help")});
    ASSERT_EQ(general.status, 0);
    EXPECT_TRUE(EnglishLines(general.Out()).isEmpty()) << EnglishLines(general.Out()).join('\n').toStdString();
    for (const char* verb :
         {"adapters", "identify", "configure", "choices", "restore", "tftp-serve", "update", "record"}) {
        SCOPED_TRACE(verb);
        const ProcessRun help = RunProcess(KmBin("kmctl"), {QString::fromLatin1(verb), QStringLiteral("--help")});
        ASSERT_EQ(help.status, 0);
        ASSERT_TRUE(help.Out().contains(QStringLiteral("Пример:\n  kmctl ") + QString::fromLatin1(verb)));
        const QStringList flagged = EnglishLines(help.Out());
        EXPECT_TRUE(flagged.isEmpty()) << flagged.join(QLatin1Char('\n')).toStdString();
    }
}

// A name from the command line is shown, never acted on by the terminal: escapes are made visible and a
// line break cannot start a line of its own.
TEST(KmctlLanguage, ARefusalShowsWhatWasTypedWithoutControlCharacters)
{
    const ProcessRun type = RunProcess(KmBin("kmctl"), {QStringLiteral("identify"), QStringLiteral("--type"),
                                                        QStringLiteral("KMB\x1b[31m\nkmctl: forged")});
    EXPECT_EQ(type.status, 2);
    EXPECT_TRUE(type.err.contains(QStringLiteral("неизвестный тип терминала: KMB\\x1b[31m kmctl: forged\n")))
        << type.err.toStdString();
    EXPECT_FALSE(type.err.contains(QStringLiteral("\nkmctl: forged")));
    const ProcessRun verb = RunProcess(KmBin("kmctl"), {QStringLiteral("x\x1b]0;title\x07")});
    EXPECT_EQ(verb.status, 2);
    EXPECT_TRUE(verb.err.startsWith(QStringLiteral("kmctl: неизвестная команда: x\\x1b]0;title\\x07\n")))
        << verb.err.toStdString();
}

namespace {

QString ReadSource(const QString& relative)
{
    QFile f(QStringLiteral(KM_SOURCE_DIR "/") + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Both languages' pages render with every groff warning on, and each names what kmctl has: every verb,
// every option of every verb's help and every exit status.
TEST(KmctlLanguage, ManualPagesRenderAndNameEveryVerbOptionAndStatus)
{
    const QString pages[] = {QStringLiteral("packaging/man/kmctl.1"), QStringLiteral("packaging/man/ru/kmctl.1"),
                             QStringLiteral("packaging/man/AutoUpdateKmaKmb.1"),
                             QStringLiteral("packaging/man/ru/AutoUpdateKmaKmb.1")};
    const bool groff = QFile::exists(QStringLiteral("/usr/bin/groff"));
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        ASSERT_FALSE(ReadSource(page).isEmpty());
        if (!groff)
            continue;
        const ProcessRun r =
            RunProcess(QStringLiteral("/usr/bin/groff"),
                       {QStringLiteral("-k"), QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                        QStringLiteral("-z"), QStringLiteral(KM_SOURCE_DIR "/") + page});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    if (!groff)
        GTEST_SKIP() << "groff is not installed: the pages were not rendered";

    // The options each verb's help lists, as the pages write them ("\-\-name").
    QSet<QString> options;
    QStringList verbs;
    const ProcessRun general = RunProcess(KmBin("kmctl"), {QStringLiteral("--help")});
    for (const QString& line : general.Out()
                                   .section(QStringLiteral("Команды:\n"), 1)
                                   .section(QStringLiteral("\n\n"), 0, 0)
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        verbs << line.trimmed().section(QLatin1Char(' '), 0, 0);
    ASSERT_GE(verbs.size(), 9) << general.Out().toStdString();
    static const QRegularExpression option(QStringLiteral("^  --([a-z-]+)"), QRegularExpression::MultilineOption);
    for (const QString& verb : verbs) {
        const ProcessRun help = RunProcess(KmBin("kmctl"), {verb, QStringLiteral("--help")});
        for (auto it = option.globalMatch(help.Out()); it.hasNext();)
            options << it.next().captured(1);
    }
    ASSERT_GE(options.size(), 20);
    for (const QString& page : {QStringLiteral("packaging/man/kmctl.1"), QStringLiteral("packaging/man/ru/kmctl.1")}) {
        SCOPED_TRACE(page.toStdString());
        const QString text = ReadSource(page);
        for (const QString& verb : verbs)
            EXPECT_TRUE(text.contains(QStringLiteral("\n.B ") +
                                      QString(verb).replace(QLatin1Char('-'), QStringLiteral("\\-")) +
                                      QLatin1Char('\n')) ||
                        text.contains(QStringLiteral("\n.BI ") + verb + QLatin1Char(' ')))
                << "verb " << verb.toStdString();
        for (const QString& name : options)
            EXPECT_TRUE(text.contains(QStringLiteral("\\-\\-") +
                                      QString(name).replace(QLatin1Char('-'), QStringLiteral("\\-"))))
                << "option --" << name.toStdString();
        for (const char* status : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.B 3\n", "\n.B 130\n"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(status))) << "exit status" << status;
    }
}
