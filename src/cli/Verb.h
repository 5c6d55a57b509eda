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

// One verb of kmctl. Exit status: 0 success, 1 failure, 2 wrong usage.
class Verb
{
public:
    virtual ~Verb() = default;
    virtual QString Name() const = 0;
    virtual QString Summary() const = 0;
    // Options of this verb beyond the common ones.
    virtual QList<QCommandLineOption> Options() const { return {}; }
    // Whether the verb takes --adapter (AdapterVerb).
    virtual bool TakesAdapter() const { return false; }
    virtual int Execute(CliContext& context) = 0;
};
