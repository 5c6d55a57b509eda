#pragma once

#include "cli/Verb.h"

class QTextStream;
class RestoreStore;

// kmctl provision: terminal after terminal, on one adapter or several at once. Each adapter is moved
// into a network namespace of its own for the run (every terminal answers at the same factory address)
// and served there by a worker, a kmctl of its own; the adapters come back with their settings at the
// end, on Ctrl-C and SIGTERM, and from the restore records when a run was killed. Each terminal gets
// one line in the record file. Exit status 0 when every terminal was provisioned, 1 when any failed,
// 2 for wrong usage, 128 + signal when ended by one (130 for Ctrl-C).
class ProvisionVerb : public Verb
{
public:
    QString Name() const override { return QStringLiteral("provision"); }
    QString Summary() const override
    {
        return QStringLiteral(
            "Определять, обновлять и настраивать терминал за терминалом, на нескольких сетевых картах сразу.");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override
    {
        return QStringLiteral("kmctl provision --type KMB-RG --choices terminal.ini --adapter eth1 --adapter "
                              "eth2=KMB-2 --loop --record bench.jsonl");
    }
    int Execute(CliContext& context) override;

    // Set in the environment of the workers the run starts.
    static constexpr const char* WorkerVariable = "KM_PROVISION_WORKER";
    // The record file when --record is not given: KM_PROVISION_RECORD, else "provision.jsonl" in the
    // state folder of the restore records.
    static QString DefaultRecordFile();
    // Brings back the adapters a killed run left in its namespaces, those the store's records name and
    // only into the network namespace they were taken from (their settings come from the restore records
    // afterwards), told line by line on `out`.
    static void ReturnStaleNamespaces(RestoreStore& store, QTextStream& out);

private:
    int Supervise(CliContext& context);
    int Work(CliContext& context);
};
