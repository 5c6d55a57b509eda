#pragma once

#include "core/session/Navigation.h"
#include "core/session/Session.h"
#include "core/session/SessionGuard.h"
#include "gui/PageContext.h"
#include "core/record/NotingWebClient.h"
#include "core/record/WizardRecord.h"
#include "core/configure/choices/KeptChoices.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class DialogSink;
class TBenchView;
class QPushButton;
class QWidget;
class TWizardPage;
class WebClient;

// The main window: sixteen stacked pages over a button panel, the navigation table, the menu and the
// close sequence. One instance per program run.
class TMDialog : public QMainWindow, public PageContext, private PageHost, private GuardHost
{
    Q_OBJECT
public:
    // Outer window heights: the start page alone, and the wizard pages with the button panel.
    static constexpr int StartHeight = 350;
    static constexpr int WizardHeight = 405;
    // Title bar and borders of the outer height; the rest is ours.
    static constexpr int FrameHeight = 31;
    // The program's status after it was ended by a termination signal, or by its display going away.
    static constexpr int SignalEndStatus = 0;

    // `dialogs` may be null: then message boxes are shown.
    TMDialog(Session& session, DialogSink* dialogs = nullptr, QWidget* parent = nullptr);
    ~TMDialog() override;

    // Start-up steps after construction: navigation table, Windows version check, catalogue. False when
    // the user declined to go on with an unsupported Windows.
    bool FormCreate();

    Session& session() override { return session_; }
    DialogSink& dialogs() override { return *dialogs_; }
    // The page (Pages::...), built on first use.
    TWizardPage* Page(int index);
    int OuterHeight() const { return outerHeight_; }
    QPushButton* NextButton() const { return BtnNext; }
    QPushButton* BackButton() const { return BtnReturn; }
    QPushButton* CloseButton() const override { return BtnClose; }
    QWidget* ButtonPanel() const { return BtnPanel; }

    // Navigation operations used by the pages.
    void GoToPage(int target, bool back) override;
    void SetNextLink(int page, bool enabled, int target) override;
    void SetBackLink(int page, bool enabled, int target) override;
    void ShowNextButton(bool visible) override;
    void ShowBackButton(bool visible) override;
    // Lets pending window messages run once (WizardHost, for the terminal steps).
    void ProcessEvents() override;

    // Hook through which the adapter's saved settings come back when the window closes.
    void SetAdapterRestore(std::function<void(const std::shared_ptr<SIfcInfo>&)> restore) override
    {
        adapterRestore_ = std::move(restore);
    }
    // Stop and restore: the close box, "Выход", the termination signals and page 4's change.
    SessionGuard& Guard() override { return guard_; }
    QString KeptAdapterText() override;
    // Hook through which the terminal's web client is disconnected when the window closes.
    void SetWebDisconnect(std::function<void()> disconnect) { webDisconnect_ = std::move(disconnect); }
    // The terminal's web client (DevConnect), shared by every page; tests may put another in its place.
    // What it fetches is noted for the provisioning record (serial number, MAC address).
    WebClient& DevConnect() override { return noting_; }
    void SetDevConnect(std::unique_ptr<WebClient> client);

    // Shows a page with its links applied but runs no hook: for looking at a page without its work.
    void PreviewPage(int page);

    void OpenMakerSite() override;
    static QString MakerSite();

    WizardRecord& Record() override { return record_; }
    bool AppendRecord() override;
    void TerminalIdentified() override;
    void NextTerminal() override;
    // The record file: the setting, else the default in the program's state folder.
    QString RecordPath() const;

public Q_SLOTS:
    void FMainPage1BtnUpdateClick() override;
    void FMainPage1BtnConfigClick() override;
    void BtnNextClick();
    void BtnReturnClick();
    void N6Click();
    void N3Click();
    // "Несколько терминалов…": the bench view, one per window.
    TBenchView* OpenBench();
    // "Файл" → "Вернуть прежние настройки сетевой карты".
    void RestoreKeptOnRequest();
    // Runs the close sequence; safe to call more than once.
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // PageHost
    void ShowStartPage() override;
    void HidePage(int page) override;
    void ShowPage(int page) override;
    void ApplyLinks(const NavEntry& links) override;
    void LeaveHook(int page, bool back) override;
    void EntryHook(int page, bool back) override;
    // GuardHost
    void CloseStarted() override;
    void DisconnectWebClient() override;
    void RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved) override;
    void KeepAdapterChange(const std::shared_ptr<SIfcInfo>& saved) override;
    void EndProgram(int signalNumber) override;

    void SetOuterHeight(int height);
    void HideAllPages();
    // The display connection broke: the close sequence without a window; returns the program's status.
    int EndWithoutDisplay();

    Session& session_;
    std::unique_ptr<DialogSink> ownDialogs_;
    DialogSink* dialogs_;
    std::array<TWizardPage*, PageCount> pages_{};
    QWidget* Panel2 = nullptr;
    QWidget* BtnPanel = nullptr;
    QPushButton* BtnReturn = nullptr;
    QPushButton* BtnNext = nullptr;
    QPushButton* BtnClose = nullptr;
    NavButtonState nextState_;
    NavButtonState backState_;
    int outerHeight_ = StartHeight;
    SessionGuard guard_;
    std::function<void(const std::shared_ptr<SIfcInfo>&)> adapterRestore_;
    std::function<void()> webDisconnect_;
    std::unique_ptr<WebClient> devConnect_;
    WizardRecord record_;
    NotingWebClient noting_;
    std::optional<KeptChoices> kept_;
    bool displayGone_ = false;
    TBenchView* bench_ = nullptr;
    bool closeAfterBench_ = false;
};
