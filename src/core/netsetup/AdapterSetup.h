#pragma once

#include "core/netsetup/AdapterConfigurator.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AdapterSource;
class Clock;
class DialogSink;
struct Session;
struct SIfcInfo;

// What the change and the restore show: page 4 of the window, or kmctl's console.
class AdapterSetupView
{
public:
    virtual ~AdapterSetupView() = default;
    virtual void SetTitle(const QString& text) = 0;   // Label1
    virtual void SetMainRes(const QString& text) = 0; // MainResLabel
    virtual void SetDnsRes(const QString& text) = 0;  // DnsResLabel
    virtual void ShowNext(bool visible) = 0;
    virtual void ShowBack(bool visible) = 0;
    // Why the change or the check failed, shown beneath the two results; empty clears it.
    virtual void SetReason(const QString&) {}
};

// The change of the chosen adapter into the terminal's subnet with its reachability check
// (SetAdapterInfo), and the restore of its saved settings (RestoreAdapterInfo).
class AdapterSetup
{
public:
    static constexpr int EchoTimeoutMs = 1000;

    AdapterSetup(AdapterConfigurator& configurator, EchoClient& echo, Clock& clock, DialogSink& dialogs,
                 AdapterSetupView& view);

    // True when the terminal answered.
    bool SetAdapterInfo(Session& session);
    // Puts back the settings saved before the first change. True when every restore step succeeded
    // (or there was nothing to restore).
    bool RestoreAdapterInfo(Session& session);
    // The restore of one saved record (the chosen one of a list that is already released).
    bool RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved);

    // The reachability check on its own: true when the terminal answered; `error` tells that the
    // pinger itself failed.
    bool Reachable(Session& session, bool& error);

    // Asks a change in progress to end before its next step (the program is being ended): a wait under
    // way (the settle wait, an echo time-out) ends at once. The restore that follows is not affected.
    void RequestStop();
    bool StopRequested() const { return stop_; }
    // The last SetAdapterInfo was refused before any change: the process may not change the adapter.
    bool PermissionMissing() const { return permissionMissing_; }
    // The last SetAdapterInfo was refused before any change: another adapter holds an address in the
    // terminal's subnet and was not got out of it.
    bool SubnetTaken() const { return subnetTaken_; }
    // The last SetAdapterInfo could not check the terminal at all: the pinger itself failed.
    bool EchoFailed() const { return echoFailed_; }

    // The record the last change or restore worked on.
    std::shared_ptr<SIfcInfo> SelectedAdapter() const { return selected_; }

    // Where the settings to restore are kept on disk from before the first change of an adapter until
    // its restore; without a store nothing survives the process.
    void SetRestoreStore(RestoreStore* store) { store_ = store; }
    // Where the restore of a record left on disk looks up its adapter: only an adapter the adapter page
    // would list (a wired one) is restored from a record. Without a source the record is taken as it is.
    void SetAdapterSource(AdapterSource* source) { source_ = source; }
    // The change is the intended one now (a configuration was written): the adapter keeps its settings and
    // the record of its old ones stays as its kept record, put back only on request.
    // True when the old settings are in the kept record (false: they could not be written before the change).
    bool KeepChange(const SIfcInfo& adapter);
    // What the end of a terminal says of an adapter a written configuration keeps changed: its old settings
    // and the way back, or that they could not be saved; that they are back when the user had them put back
    // before the end; empty when no change is kept.
    QString KeptText(const Session& session) const;
    // Restores an adapter from a record a process left behind that ended without its restore, or from its
    // kept record (`kept`); on success the record goes. Shows the restore as RestoreAdapter does.
    bool RestoreFromRecord(const RestoreRecord& record, bool kept = false);
    // The kept records of the store (none without one); the lines about kept records that could not be
    // used, and were put aside, go to the log and to `unusable`.
    QList<RestoreRecord> KeptRecords(QStringList* unusable = nullptr);

    // Puts back every adapter a run left changed (killed, crashed, power lost): the records in the
    // store whose process no longer runs, of one adapter when named. With `ask` the user is asked
    // first for each ("restore the settings of IF saved at TIME?"); a no keeps the record for later.
    // Records of running processes are left alone. `report` gets one line per record.
    struct StaleOutcome
    {
        int restored = 0;
        int failed = 0;
        int declined = 0;
        int busy = 0;     // records of a process that still runs
        int unusable = 0; // records that could not be read or were refused, put aside
        QStringList report;
        QStringList setAside; // the report's lines of those records
        // The records that stay because their restore failed: the adapter and why, as the user reads it.
        struct Failure
        {
            QString adapter;
            QString reason;
            bool absent = false; // the adapter is not on this PC now
        };
        QList<Failure> failures;
    };
    StaleOutcome RestoreStale(const QString& adapterName, bool ask);
    // Puts back kept settings on request, of one adapter when named; with `ask` the user is asked first
    // for each. Counted and reported as RestoreStale does; a restored kept record goes.
    StaleOutcome RestoreKept(const QString& adapterName, bool ask);
    static QString RestoreQuestion(const RestoreRecord& record);
    // The box after start-up restores that failed: each adapter with its reason and what the user can do.
    static QString RestoreFailedText(const StaleOutcome& outcome);

    static QString Waiting();
    // What the page shows for a terminal on loopback, which needs no adapter change.
    static QString LoopbackText();
    static QString ChangeTitle(); // Label1 while a change runs


private:
    void LaunchError();
    // Writes the record of the adapter before its first change (once per adapter and run).
    void RecordBeforeChange(const SIfcInfo& adapter);
    void MarkChanged(Session& session, const SIfcInfo& adapter);
    // No other adapter of the PC holds an address in the terminal's subnet, or the user had the kept ones
    // among them put back; else the refusal is shown and false returned.
    bool SubnetClear(Session& session, const SIfcInfo& chosen);
    // The first change of the run was refused whole: its record goes, and the end has nothing to restore.
    void ForgetUnmadeChange(Session& session, const SIfcInfo& adapter);

    AdapterConfigurator& configurator_;
    EchoClient& echo_;
    Clock& clock_;
    DialogSink& dialogs_;
    AdapterSetupView& view_;
    std::shared_ptr<SIfcInfo> selected_;
    bool stop_ = false;
    // Empty when the record's adapter is one this program changes; else why it is not (`present` tells
    // whether the adapter exists at all).
    QString AdapterRefusal(const RestoreRecord& record, bool& present);

    bool permissionMissing_ = false;
    bool subnetTaken_ = false;
    bool echoFailed_ = false;
    RestoreStore* store_ = nullptr;
    AdapterSource* source_ = nullptr;
    QStringList recorded_; // adapters whose record this run wrote and has not yet removed
    std::optional<RestoreRecord> current_; // the snapshot of this run's changed adapter
};
