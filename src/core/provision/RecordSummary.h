#pragma once

#include "provision/ProvisionRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// The summary of a record file: terminals per outcome, per model and per firmware after, and the
// failures with their reasons. The file is a peer of sorts (it may be cut by a power loss, edited, or
// not a record at all): a line that is no record is counted and skipped, never fatal.
class RecordSummary
{
public:
    // The largest record file and line taken.
    static constexpr qint64 MaxFileBytes = 512ll * 1024 * 1024;
    static constexpr qsizetype MaxLineBytes = 256 * 1024;

    void Add(const QByteArray& bytes);
    static RecordSummary FromBytes(const QByteArray& bytes);

    // Terminals, each once: a "skipped" line (the terminal done last, back after its reboot) is only
    // counted under its outcome.
    int Terminals() const { return int(records_.size()); }
    int Unreadable() const { return unreadable_; }
    QMap<QString, int> PerOutcome() const;
    QMap<QString, int> PerModel() const;
    QMap<QString, int> PerFirmwareAfter() const;
    QList<ProvisionRecord> Failures() const;
    const QList<ProvisionRecord>& Records() const { return records_; }

    QString Text() const;
    QJsonObject Json() const;
    // One row per terminal, a header first; fields quoted where they need it, and a field that a
    // spreadsheet would take for a formula starts with a quote.
    QString Csv() const;

private:
    QList<ProvisionRecord> records_;
    int unreadable_ = 0;
    int skipped_ = 0; // lines of terminals looked at again after their reboot
};
