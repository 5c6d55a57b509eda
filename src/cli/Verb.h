#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QTextStream>

class DialogSink;
class QJsonObject;
class SessionGuard;
struct Session;

// kmctl's exit statuses, the same for every verb.
namespace ExitStatus {
constexpr int Done = 0;        // the verb did what it was asked
constexpr int Failed = 1;      // something it tried failed (the output says what)
constexpr int Refused = 2;     // wrong usage or input refused before anything was sent
constexpr int NothingToDo = 3; // nothing to do (no update needed, nothing to write)
constexpr int Interrupted = 130; // ended by Ctrl-C or SIGTERM: work stopped, the adapter restored
// The lines kmctl --help prints.
QString HelpText();
} // namespace ExitStatus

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
    // With --adapter, once the close sequence has run: "restored", "not restored" (the restore failed) or
    // "kept" (a configuration was written); empty before.
    QString adapterOutcome{};
    // The verb's one JSON object (or its report) has been printed: an outcome found later prints no second.
    bool reported = false;
};

// One verb of kmctl; its exit status is one of ExitStatus. A verb describes itself: its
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
    // What the help says of the verb's output: the --json members a script reads. Empty for none.
    virtual QString OutputHelp() const { return QString(); }
    virtual int Execute(CliContext& context) = 0;

    // A failure before or around the verb's own work: "kmctl VERB: text" on standard error and, with
    // --json, the one object {"Error": text} (unless the verb has printed its own). Returns `status`.
    int Fail(CliContext& context, int status, const QString& text) const;
    // Text for one line of a person's terminal: line breaks become spaces, other control characters escaped.
    static QString TerminalText(const QString& text);
    // Prints the verb's one JSON object and marks the outcome reported; hands it over as well.
    static void PrintJson(CliContext& context, const QJsonObject& object);
    // With KMCTL_OUTCOME=FILE in the environment the verb's one JSON object is written to FILE (never
    // through a link), whatever is printed: the road a program that runs kmctl reads the outcome from once
    // kmctl has ended, never the console. A later object replaces an earlier one.
    static constexpr const char* OutcomeVariable = "KMCTL_OUTCOME";
    static void HandOver(const QJsonObject& object);

    // kmctl VERB --help: usage, summary, the verb's own options, the common ones and the example.
    QString Help(const QList<QCommandLineOption>& common) const;
    // Option lines as the help prints them, one per option.
    static QString OptionLines(const QList<QCommandLineOption>& options);
};
