#include "core/record/WizardRecord.h"

#include "core/session/Session.h"
#include "core/update/UpdateRun.h"
#include "core/configure/writers/UploadSteps.h"
#include "core/configure/writers/WriterVerdict.h"

void WizardRecord::Clear()
{
    rec_ = ProvisionRecord();
    identity_ = TerminalIdentity();
    open_ = false;
    updated_ = false;
    writtenTo.clear();
    writeError.clear();
}

void WizardRecord::IdentificationStarting(const QDateTime& now)
{
    if (open_)
        return;
    // The pages fetched from here on are this terminal's.
    rec_ = ProvisionRecord();
    identity_ = TerminalIdentity();
    rec_.started = now.toUTC();
    open_ = true;
    updated_ = false;
}

void WizardRecord::SetStep(const QString& name, const QString& outcome, const QString& detail)
{
    // A step done again (identification on every entry of its page) keeps its place and its last outcome.
    for (ProvisionRecord::Step& s : rec_.steps)
        if (s.name == name) {
            s.outcome = outcome;
            s.detail = detail;
            return;
        }
    rec_.steps << ProvisionRecord::Step{name, outcome, detail};
}

void WizardRecord::Identified(const Session& session, const QString& devText, const QString& versionText, bool found,
                              const QString& error)
{
    if (!open_)
        IdentificationStarting(QDateTime::currentDateTimeUtc());
    rec_.type = session.DevType;
    const QString name = session.Device ? session.Device->Name : QString();
    if (!name.isEmpty() || !devText.isEmpty())
        rec_.model = !name.isEmpty() ? name : devText;
    if (found) {
        if (rec_.firmwareBefore.isEmpty())
            rec_.firmwareBefore = versionText;
        rec_.firmwareAfter = versionText;
    }
    SetStep(updated_ ? QStringLiteral("identify-after-update") : QStringLiteral("identify"),
            found ? QStringLiteral("done") : QStringLiteral("failed"), found ? QString() : error);
}

void WizardRecord::UpdateEnded(const UpdateOutcome& outcome, const QString& after)
{
    if (!open_)
        IdentificationStarting(QDateTime::currentDateTimeUtc());
    switch (outcome.result) {
    case UpdateOutcome::Result::Updated:
        SetStep(QStringLiteral("update"), QStringLiteral("done"), QString());
        if (!after.isEmpty())
            rec_.firmwareAfter = after;
        rec_.outcome = ProvisionRecord::Outcome::Provisioned;
        rec_.error.clear();
        updated_ = true;
        break;
    case UpdateOutcome::Result::Failed: {
        const QString why = outcome.caption.isEmpty() ? outcome.text : outcome.caption + QStringLiteral(": ") + outcome.text;
        SetStep(QStringLiteral("update"), QStringLiteral("failed"), why);
        rec_.outcome = ProvisionRecord::Outcome::Failed;
        rec_.error = why;
        break;
    }
    case UpdateOutcome::Result::Stopped:
        SetStep(QStringLiteral("update"), QStringLiteral("failed"), QStringLiteral("the program was ended"));
        rec_.outcome = ProvisionRecord::Outcome::Interrupted;
        rec_.error = QStringLiteral("the program was ended during the update");
        break;
    }
}

void WizardRecord::ConfigurationEnded(const UploadSteps& steps, bool configSaved, bool stopped, const QString& error)
{
    if (!open_)
        IdentificationStarting(QDateTime::currentDateTimeUtc());
    rec_.TakeUploadSteps(steps, configSaved);
    rec_.TakeVerdict(WriterVerdict::Of(steps, configSaved, false, stopped, error));
}

QByteArray WizardRecord::Close(const Session& session, const QDateTime& now, const QString& version)
{
    if (!open_)
        IdentificationStarting(now);
    rec_.ended = now.toUTC();
    rec_.version = version;
    if (rec_.type.isEmpty())
        rec_.type = session.DevType;
    // The adapter the terminal was reached through: the one picked on the adapter page, else the one changed.
    rec_.adapter.clear();
    if (session.AdapterList)
        for (const auto& a : *session.AdapterList)
            if (a && a->Selected)
                rec_.adapter = a->AdapterName;
    if (rec_.adapter.isEmpty() && session.SavedAdapter)
        rec_.adapter = session.SavedAdapter->AdapterName;
    rec_.serial = identity_.serial;
    rec_.serialFrom = identity_.serialPage;
    rec_.mac = identity_.mac;
    rec_.macFrom = identity_.macPage;
    open_ = false;
    return rec_.ToLine(ProvisionRecord::SessionSecrets(session));
}
