#pragma once

#include "netsetup/AdapterConfigurator.h"

#include <QString>
#include <memory>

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

    // Asks a change in progress to end before its next step (the program is being ended); the
    // restore that follows is not affected.
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }

    // The record the last change or restore worked on.
    std::shared_ptr<SIfcInfo> SelectedAdapter() const { return selected_; }

    static QString Waiting();
    static QString ChangeTitle(); // Label1 while a change runs


private:
    void LaunchError();
    static void MarkChanged(Session& session, const SIfcInfo& adapter);

    AdapterConfigurator& configurator_;
    EchoClient& echo_;
    Clock& clock_;
    DialogSink& dialogs_;
    AdapterSetupView& view_;
    std::shared_ptr<SIfcInfo> selected_;
    bool stop_ = false;
};
