#pragma once

#include "core/ProgramError.h"

// The overall time a run may take (identification with its probes) ran out: no single request failed,
// the run as a whole took too long. Not caught by the steps, so it ends the run.
class BudgetExceeded : public ProgramError
{
public:
    explicit BudgetExceeded(int budgetMs)
        : ProgramError(QStringLiteral("no result within %1 s").arg(budgetMs / 1000.0))
        , budgetMs_(budgetMs)
    {
    }
    int BudgetMs() const { return budgetMs_; }

private:
    int budgetMs_;
};
