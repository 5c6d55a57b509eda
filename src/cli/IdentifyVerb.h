#pragma once

#include "cli/AdapterVerb.h"
#include "core/identify/IdentificationRun.h"

#include <QStringList>

class QJsonObject;
class Identification;
struct IdentificationState;
struct Page5State;
struct Session;

// kmctl identify: runs what entering page 5 runs (identification, update decision, service probes)
// and prints the facts page 5 shows and the wizard records. Exit status 0 when a version line was
// found and every probe read its pages; 1 when the terminal could not be reached, refused, gave no
// usable version, a probe could not read a page (ProbeErrors) or the run outlasted its budget; 2 for
// wrong usage. A terminal whose answer names another type is reported (Warnings, standard error) without
// changing the status.
class IdentifyVerb : public AdapterVerb
{
public:
    QString Name() const override { return QStringLiteral("identify"); }
    QString Summary() const override
    {
        return QStringLiteral("Определить терминал: модель, прошивку, нужно ли обновление и какие настройки доступны.");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override
    {
        return QStringLiteral("kmctl identify --type KMB-RG --adapter eth1");
    }

    // The printed facts, with the keys of --json.
    QString OutputHelp() const override;

    static QJsonObject Facts(const Session& session, const Page5State& page, const Identification& identification,
                             const IdentificationState& ident);

    // What the run found against the choice (a model of another type), as identify and configure say it.
    static QStringList Warnings(const Session& session, const IdentificationRun::Result& result);

protected:
    int Run(CliContext& context) override;
};
