#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class DialogSink;
class WebClient;
class WizardHost;
struct Session;

// The completion report: the terminal's own status page, kept as "temp.html" in the working folder for
// the report page to show. KMA-RG gets a page composed from sections of its information page.
class CompletionReport
{
public:
    enum class Kind { Page, Kma };
    struct Choice
    {
        Kind kind;
        QString path; // the status page of a Page report
        bool operator==(const Choice&) const = default;
    };
    // The report for the type; firmware 2.8 or later means major above 2, or major 2 and minor exactly 8.
    static std::optional<Choice> ChooseReport(const QString& type, int kmbFwMajor, int kmbFwMinor);

    // The sections of a KMA-RG information page: from a line holding "<h3>" and one of the section titles
    // up to and including the next line that is exactly "</div>" (or the end of the page).
    static QStringList CollectKmaSections(const QStringList& lines);
    // The composed report page, one line each; `buttonFace` as six upper-case hex digits (red, green, blue).
    static QStringList ComposeKmaReport(const QString& name, const QStringList& sections, const QString& buttonFace);
    static QString HexColour(int red, int green, int blue);

    // Fetches the report for the session's terminal and writes "temp.html" into the working folder. Returns
    // the file's path, or nothing after a failure (reported in the report style: a socket error box, or
    // "По непонятной причине подключиться не удалось" for anything else). A report fetched but not
    // written says why in an error box and, with `unwritten`, is handed back for showing all the same.
    static std::optional<QString> Show(Session& session, WebClient& web, DialogSink& dialogs, WizardHost& host,
                                       const QString& buttonFace, std::optional<QString>* unwritten = nullptr);

private:
    static std::optional<QString> Fetch(const QString& url, WebClient& web, DialogSink& dialogs, WizardHost& host);
};
