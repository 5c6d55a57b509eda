#pragma once

#include "core/web/WebClient.h"
#include "core/configure/writers/StatusRowSink.h"

#include <QString>
#include <array>
#include <optional>

class SocketError;
struct TDevice;
struct UploadContext;

// A configuration writer: turns the choices of the terminal record into the requests one terminal's
// web interface expects, area by area, and reports each area in its status row. One class per web
// interface; the upload page creates the matching one and calls saveConfig once.
class SaveConfigHandler
{
public:
    explicit SaveConfigHandler(UploadContext& context)
        : c_(context)
    {
    }
    virtual ~SaveConfigHandler() = default;

    // The whole sequence: orders the steps below, hides the rows that do not apply, ends the page.
    virtual void saveConfig() = 0;
    virtual void savePortConfig() = 0;
    virtual void saveInternetConfig() = 0;
    virtual void saveSoftConfig() = 0;
    virtual void savePhoneConfig() = 0;
    virtual void saveWiFiConfig() = 0;
    virtual void applyConfig() = 0;

    // The class name, as kmctl reports the writer chosen.
    virtual QString ClassName() const = 0;

protected:
    TDevice& device() const;
    // "http://" + terminal address + "/" + path.
    QString Url(const QString& path) const;
    // The session key of the page, fetched right now. A key that could not be read (the fetch failed and
    // was reported, or the page holds no key of eight digits) is not sent: the next write fails without
    // going out, as a SocketError its step handles like any other.
    QString Key(const QString& path);
    // A page the writer reads: always sent, also in a dry run.
    QString Read(const QString& url);
    // A write of the area sent as a GET, or planned in a dry run (then the page is empty). Its outcome is
    // recorded as a step of the area.
    QString SendGet(StatusRow area, const QString& url);
    // A write of the area sent as a multipart form post, or planned in a dry run.
    QString SendPost(StatusRow area, const QString& url, const FormFields& fields);
    // The start of an area's step in saveConfig: the row shows "Загрузка ..." and true, or false when the
    // area is left out (recorded as skipped, the row says so).
    bool Begin(StatusRow area);
    // An area left as the terminal has it, for the reason given.
    void SkipArea(StatusRow area, const QString& reason);
    // A step that fails without a request reaching the terminal (what it needs could not be read).
    void StepFailedUnsent(StatusRow area, const QString& request, const QString& reason);
    // Sets ConfigSaved when the terminal took the configuration: not in a dry run, and only when at least
    // one area's writes all went through.
    void ConfigTaken();
    // Gives up (OperationCancelled) when the program is being ended: no request goes out after that.
    void CheckStop() const;
    // A pause on the session clock.
    void Pause(int ms);
    void SetMultipart(bool on);
    // The end of every sequenced writer: the configuration counts as written, the form mode goes off, and
    // after the last pause the wizard moves on to the report.
    void FinishSequence();

    // A failed step: its text and the error number go to the log, the text to a plain message box
    // (unless `box` is false).
    void StepFailed(const QString& text, const SocketError& error, bool box = true);
    // A message box of plain style, as the writers show their failures.
    void PlainBox(const QString& text);

    void RowText(StatusRow row, const QString& text);
    void Mark(StatusRow row, bool ok);
    void Hide(StatusRow row);

    // The sequence of both KMB-2 writers: the Internet login when it applies, then port forwarding.
    void kmb2Sequence();

    UploadContext& c_;
    std::optional<MultipartScope> multipart_; // open between SetMultipart(true) and SetMultipart(false)
    QString keyMissing_; // the page whose session key could not be read, until the write that needed it
    std::array<bool, StatusRowCount> hidden_{}; // rows the sequence hid: no icon is drawn on them

private:
    // A write not sent for want of its session key: its step fails and its row shows the failure at once,
    // as a failed request's row does, whatever the writer's own handler then marks.
    [[noreturn]] void NotSentWithoutKey(StatusRow area, const QString& request);
};

// "Загрузка ...": what a row shows while its step runs.
QString LoadingText();
