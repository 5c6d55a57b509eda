#pragma once

#include "terminal/WebClient.h"
#include "upload/StatusRowSink.h"

#include <QString>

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
    // The session key of the page, fetched right now (empty after a failed fetch, already reported).
    QString Key(const QString& path);
    // A page the writer reads: always sent, also in a dry run.
    QString Read(const QString& url);
    // A write sent as a GET, or planned in a dry run (then the page is empty).
    QString SendGet(const QString& url);
    // A write sent as a multipart form post, or planned in a dry run.
    QString SendPost(const QString& url, const FormFields& fields);
    // A pause on the session clock.
    void Pause(int ms);
    void SetMultipart(bool on);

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
};

// "Загрузка ...": what a row shows while its step runs.
QString LoadingText();
