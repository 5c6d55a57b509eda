#pragma once

#include "core/identify/Identification.h"

#include <QString>

struct TerminalContext;

// Identification as every road runs it (page 5, kmctl identify, configure and update, the bench): under
// the overall budget, with one handling of what ends it early, and with the check that the terminal in hand
// is of the type chosen. The front ends only show and word what it found.
class IdentificationRun
{
public:
    struct Result
    {
        Identification::Outcome outcome = Identification::Outcome::FetchFailed;
        bool budgetExceeded = false; // the run as a whole outlasted its budget (a box said so)
        QString exception;           // what else ended the run early (a box said so)
        // The type of the list that the terminal's own model text names, when it is not the chosen one,
        // and that text; empty when the answer fits the choice or names no type.
        QString looksLike;
        QString modelText;
        bool modelDeclined = false; // asked about another type, the user did not go on

        bool Found() const { return outcome == Identification::Outcome::VersionFound && !modelDeclined; }
        // What failed, in a few words for the record; empty when the terminal was identified.
        QString RecordError() const;
        // The warning about another type's terminal, as page 5 and kmctl say it; empty when there is none.
        QString ModelWarning(const QString& chosenType) const;
    };

    // Runs identification with `budgetMs` (0: none) and takes the budget away again afterwards. With
    // `askAboutModel` a terminal of another type is asked about (page 5); otherwise only reported.
    // OperationCancelled (the program is being ended) goes through to the caller.
    static Result Run(Identification& identification, TerminalContext& context, int budgetMs, bool askAboutModel);

    // The type of the list a model text names by its family name ("KMB-2 7700" names KMB-2, "KMB-RG-C 7702W"
    // KMB-RG, "KMA-RG-7702-W" KMA-RG), or empty when it names none. The revisions are not told apart:
    // their model texts do not say them reliably.
    static QString TypeNamedBy(const QString& modelText);
    // Whether `named` (from TypeNamedBy) fits the chosen type: the same type or one of its revisions.
    static bool Fits(const QString& named, const QString& chosenType);

    static const QString BudgetCaption;
    static QString BudgetText(int budgetMs);
    static const QString ModelCaption;
};
