#pragma once

#include "AdapterVerb.h"

class QJsonObject;
class Identification;
struct Page5State;
struct Session;

// kmctl identify: runs what entering page 5 runs (identification, update decision, service probes)
// and prints the facts page 5 shows and the wizard records. Exit status 0 when a version line was
// found, 1 when the terminal could not be reached, refused or gave no usable version, 2 for wrong usage.
class IdentifyVerb : public AdapterVerb
{
public:
    QString Name() const override { return QStringLiteral("identify"); }
    QString Summary() const override
    {
        return QStringLiteral("Identify the terminal: model, firmware, update verdict and the pages it allows.");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override
    {
        return QStringLiteral("kmctl identify --type KMB-RG --adapter eth1");
    }

    // The printed facts, with the keys of --json.
    static QJsonObject Facts(const Session& session, const Page5State& page, const Identification& identification);

protected:
    int Run(CliContext& context) override;
};
