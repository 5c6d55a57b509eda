#pragma once

#include <QString>
#include <stdexcept>

// The overall time a run may take (identification with its probes) ran out: no single request failed,
// the run as a whole took too long. Not caught by the steps, so it ends the run.
class BudgetExceeded : public std::runtime_error
{
public:
    explicit BudgetExceeded(int budgetMs)
        : std::runtime_error(QStringLiteral("no result within %1 s").arg(budgetMs / 1000.0).toStdString())
        , budgetMs_(budgetMs)
    {
    }
    int BudgetMs() const { return budgetMs_; }

private:
    int budgetMs_;
};
