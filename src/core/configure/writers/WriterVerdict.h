#pragma once

#include <QString>

class UploadSteps;

// How a run of the writer ended, said once for every road that writes a configuration: kmctl configure's
// result and exit status, the wizard's record line and the bench's line come from this one verdict.
struct WriterVerdict
{
    enum class Result {
        Written,        // the terminal took the configuration
        Planned,        // a dry run: the writes were planned, nothing was sent
        NothingToWrite, // the terminal took no setting (the choices hold nothing its type takes)
        Failed,         // a step or the sequence failed
        Stopped,        // the program was told to end
    };
    Result result = Result::Failed;
    QString error; // why, for Failed and Stopped

    // `runError` is what ended the sequence early (an exception), `saved` whether the terminal took the
    // configuration (Session::ConfigSaved); a dry run counts its planned settings areas instead.
    static WriterVerdict Of(const UploadSteps& steps, bool saved, bool dryRun, bool stopped, const QString& runError);

    // kmctl configure's "Result" word, and back (an unknown word reads as Failed).
    QString Word() const;
    static Result FromWord(const QString& word);
    // The record's view (ProvisionRecord::TakeVerdict): the configure step's outcome word and the error.
    QString StepOutcome() const;
    QString RecordError() const;

    static const QString NothingTakenText;
    static const QString StoppedText;
};
