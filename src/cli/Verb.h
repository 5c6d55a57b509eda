#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QTextStream>

class DialogSink;
class SessionGuard;
struct Session;

// What a verb gets: the parsed command line, the session set up from the common options, the
// console's dialog sink and streams.
struct CliContext
{
    QCommandLineParser& parser;
    Session& session;
    DialogSink& dialogs;
    QTextStream& out;
    QTextStream& err;
    bool json = false;
    // --adapter: the wired adapter to move into the terminal's subnet around the verb; empty for none.
    QString adapterName;
    // Set while an adapter verb runs with --adapter: long work gives up once it asks the program to end.
    SessionGuard* guard = nullptr;
};

// One verb of kmctl. Exit status: 0 success, 1 failure, 2 wrong usage. A verb describes itself: its
// help is made from its name, summary, options and example, so a new verb needs no help text elsewhere.
class Verb
{
public:
    virtual ~Verb() = default;
    virtual QString Name() const = 0;
    virtual QString Summary() const = 0;
    // Options of this verb beyond the common ones (see VerbOptions for the shared groups).
    virtual QList<QCommandLineOption> Options() const { return {}; }
    // One command line that shows the verb at work, starting with "kmctl".
    virtual QString Example() const = 0;
    virtual int Execute(CliContext& context) = 0;

    // kmctl VERB --help: usage, summary, the verb's own options, the common ones and the example.
    QString Help(const QList<QCommandLineOption>& common) const;
    // Option lines as the help prints them, one per option.
    static QString OptionLines(const QList<QCommandLineOption>& options);
};
