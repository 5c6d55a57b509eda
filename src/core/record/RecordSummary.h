#pragma once

#include "core/record/ProvisionRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

// The summary of a record file: terminals per outcome, per model and per firmware after, and the
// failures with their reasons. The file is a peer of sorts (it may be cut by a power loss, edited, or
// not a record at all): a line that is no record is counted and skipped, never fatal.
//
// The bytes are fed in chunks as they are read; what is held does not grow with the file (one line at
// most, the counts, and the records only when asked to keep them). A summary that keeps no records
// prints in pieces: the head from the counts, then each failure or row as a second reading hands it
// over, then the tail.
class RecordSummary
{
public:
    // The longest line taken; a longer one is skipped without being held.
    static constexpr qsizetype MaxLineBytes = 256 * 1024;
    // How many skipped lines are told by place.
    static constexpr int MaxSkippedTold = 20;

    // A line, or the start of one, that is no record: where it starts in the file.
    struct Skipped
    {
        qint64 line = 0;   // from 1
        qint64 offset = 0; // in bytes from the start of the file
        // The start of a line cut short with a whole record glued after it on the same line: the record
        // was read, only the fragment skipped.
        bool fragment = false;
    };

    using RecordSink = std::function<void(const ProvisionRecord&)>;

    explicit RecordSummary(bool keepRecords = true);

    // The next bytes of the file; Finish after the last (a last line without its line feed counts too).
    void Feed(QByteArrayView bytes);
    void Finish();
    // Every record as it is read, after it is counted.
    void SetSink(RecordSink sink) { sink_ = std::move(sink); }
    // The whole file at once.
    void Add(const QByteArray& bytes);
    static RecordSummary FromBytes(const QByteArray& bytes);

    // Terminals, each once: a "skipped" line (the terminal done last, back after its reboot) is only
    // counted under its outcome.
    int Terminals() const { return terminals_; }
    int FailureCount() const { return failures_; }
    int Unreadable() const { return unreadable_; }
    // The first MaxSkippedTold lines skipped.
    const QList<Skipped>& SkippedLines() const { return skipped_; }
    QMap<QString, int> PerOutcome() const { return perOutcome_; }
    QMap<QString, int> PerModel() const { return perModel_; }
    QMap<QString, int> PerFirmwareAfter() const { return perFirmware_; }
    // Of the records kept.
    QList<ProvisionRecord> Failures() const;
    const QList<ProvisionRecord>& Records() const { return records_; }

    // Whole outputs, from the records kept.
    QString Text() const;
    QJsonObject Json() const;
    // One row per terminal, a header first; fields quoted where they need it, and a field that a
    // spreadsheet would take for a formula starts with a quote.
    QString Csv() const;

    // The same outputs in pieces. Text: TextHead, TextFailure for each failure, TextTail. JSON (compact,
    // as QJsonDocument writes Json()): JsonHead, JsonFailure for each failure with a comma between,
    // JsonTail. CSV: CsvHeader, CsvRow for each record.
    QString TextHead() const;
    static QString TextFailure(const ProvisionRecord& r);
    QString TextTail() const;
    static QByteArray JsonHead();
    static QByteArray JsonFailure(const ProvisionRecord& r);
    QByteArray JsonTail() const;
    static QString CsvHeader();
    static QString CsvRow(const ProvisionRecord& r);

private:
    void Line(QByteArrayView line, qint64 number, qint64 offset);
    void Take(const ProvisionRecord& r);
    void Skip(qint64 number, qint64 offset, bool fragment);
    QJsonObject Counts() const;

    bool keep_;
    RecordSink sink_;
    QList<ProvisionRecord> records_;
    int terminals_ = 0;
    int failures_ = 0;
    int unreadable_ = 0;
    QList<Skipped> skipped_;
    QMap<QString, int> perOutcome_, perModel_, perFirmware_;
    // The line being read across chunks.
    QByteArray carry_;
    bool overlong_ = false;
    qint64 lineNumber_ = 1;
    qint64 lineStart_ = 0;
    qint64 offset_ = 0; // bytes fed so far
};
