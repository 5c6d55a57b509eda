#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class UploadSteps;
struct Session;

// What was done to one terminal of a provisioning run: one JSON object on one line of the record file.
// Never a secret: every text is passed through MaskSecrets before it is written.
struct WriterVerdict;

struct ProvisionRecord
{
    // Skipped: the terminal provisioned last, looked at again (back after its reboot); not provisioned twice.
    enum class Outcome { Provisioned, Failed, Interrupted, Skipped };
    struct Step
    {
        QString name;    // "identify", "update", "identify-after-update", "configure"
        QString outcome; // "done", "failed", "skipped"
        QString detail;  // why, when not done
    };

    QDateTime started; // UTC
    QDateTime ended;
    QString adapter;
    QString type;
    QString model;
    QString serial;     // from the terminal's own pages, empty where they show none
    QString serialFrom; // the page it was read from
    QString mac;
    QString macFrom;
    QString firmwareBefore;
    QString firmwareAfter;
    QList<Step> steps;
    QJsonObject rows;  // configuration area -> "ok", "failed", "skipped" or "planned"
    QJsonArray writes; // each request the writer made or skipped: {Area, Request, Outcome, Reason}
    bool configSaved = false;
    Outcome outcome = Outcome::Failed;
    QString error;
    qint64 waitedMs = 0; // the mandated waits within the terminal's time (pauses, reboot waits)
    QString version;     // the program's

    static QString OutcomeName(Outcome outcome);
    // The rows and writes of a configuration as kmctl configure reports them (its "Areas" and "Steps"), so
    // the wizard's line and kmctl's line say the same of the same run.
    void TakeUploadSteps(const UploadSteps& steps, bool saved);
    // The writer's verdict: the configure step (in the place of an earlier one), the outcome and the error.
    void TakeVerdict(const WriterVerdict& verdict);
    // What a line of this session must never show: the accounts' passwords and the secrets of the choices.
    static QStringList SessionSecrets(const Session& session);
    // The most characters a line keeps of each text a terminal supplied; a longer text is cut and ends in
    // "…", so a terminal that shows a huge model name still leaves a line every reader takes.
    static constexpr qsizetype MaxNameChars = 64;        // type, adapter, model, serial, MAC, firmware versions
    static constexpr qsizetype MaxPathChars = 256;       // the pages the serial and the MAC were read from
    static constexpr qsizetype MaxErrorChars = 1000;     // the error
    static constexpr qsizetype MaxDetailChars = 500;     // a step's detail, each text of the rows and writes
    static constexpr qsizetype MaxWrites = 200;          // entries of the writes list
    static constexpr qsizetype MaxLineBytes = 64 * 1024; // the whole line: the last writes are left out beyond it
    // One line, no line break, every text masked, then cut to the lengths above.
    QByteArray ToLine(const QStringList& secrets) const;
    QJsonObject ToJson() const;
    // Null for a line that is no record.
    static std::optional<ProvisionRecord> FromJson(const QByteArray& line);

    // `text` with every occurrence of a secret (of at least 3 characters) replaced by "***".
    static QString MaskSecrets(QString text, const QStringList& secrets);
};
