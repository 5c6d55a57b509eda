#pragma once

#include <QString>

class DialogSink;
class WizardHost;

// Where a failed request is told: on the wizard an error box, then the Back button shown; kmctl prints
// the box and keeps it for its report.
class FailureSink
{
public:
    virtual ~FailureSink() = default;
    virtual void RequestFailed(const QString& caption, const QString& text) = 0;
};

// The wizard's way: the error box through the dialog sink, then Back shown.
class WizardFailureSink : public FailureSink
{
public:
    WizardFailureSink(DialogSink& dialogs, WizardHost& host)
        : dialogs_(dialogs)
        , host_(host)
    {
    }
    void RequestFailed(const QString& caption, const QString& text) override;

private:
    DialogSink& dialogs_;
    WizardHost& host_;
};
