#include "core/record/RecordSummary.h"

#include "core/diag/PrintableText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {
// Every line the program writes starts so (the members of a line are written in name order), and no
// text inside a line can hold it unescaped: where it turns up past a line's start, a cut line before it
// was glued to a whole one.
constexpr QByteArrayView kLineStart = "{\"Adapter\":";
} // namespace

RecordSummary::RecordSummary(bool keepRecords)
    : keep_(keepRecords)
{
}

void RecordSummary::Skip(qint64 number, qint64 offset, bool fragment)
{
    ++unreadable_;
    if (skipped_.size() < MaxSkippedTold)
        skipped_ << Skipped{number, offset, fragment};
}

void RecordSummary::Line(QByteArrayView line, qint64 number, qint64 offset)
{
    if (line.trimmed().isEmpty())
        return;
    if (line.size() > MaxLineBytes) {
        Skip(number, offset, false);
        return;
    }
    const QByteArray bytes = QByteArray::fromRawData(line.data(), line.size());
    if (const auto r = ProvisionRecord::FromJson(bytes)) {
        Take(*r);
        return;
    }
    const qsizetype glued = line.lastIndexOf(kLineStart);
    if (glued > 0) {
        if (const auto r = ProvisionRecord::FromJson(bytes.sliced(glued))) {
            Skip(number, offset, true);
            Take(*r);
            return;
        }
    }
    Skip(number, offset, false);
}

void RecordSummary::Feed(QByteArrayView bytes)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        const QByteArrayView piece = bytes.sliced(from, stop - from);
        if (!overlong_ && carry_.size() + piece.size() > MaxLineBytes) {
            // Longer than any line is taken: skipped without being held.
            overlong_ = true;
            carry_ = QByteArray();
        }
        if (end < 0) {
            if (!overlong_)
                carry_.append(piece);
            break;
        }
        if (overlong_)
            Skip(lineNumber_, lineStart_, false);
        else if (carry_.isEmpty())
            Line(piece, lineNumber_, lineStart_);
        else {
            carry_.append(piece);
            Line(carry_, lineNumber_, lineStart_);
            carry_.clear();
        }
        overlong_ = false;
        ++lineNumber_;
        lineStart_ = offset_ + end + 1;
        from = end + 1;
    }
    offset_ += bytes.size();
}

void RecordSummary::Finish()
{
    if (overlong_)
        Skip(lineNumber_, lineStart_, false);
    else if (!carry_.isEmpty())
        Line(carry_, lineNumber_, lineStart_);
    carry_ = QByteArray();
    overlong_ = false;
}

void RecordSummary::Add(const QByteArray& bytes)
{
    Feed(bytes);
    Finish();
}

RecordSummary RecordSummary::FromBytes(const QByteArray& bytes)
{
    RecordSummary s;
    s.Add(bytes);
    return s;
}

namespace {
QString OrNone(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("(none)") : text;
}

// A peer's or a file's text escaped as every console line is, so that a line stays one line and reads in
// its own order.
QString Printable(const QString& text)
{
    return PrintableText::Escape(text);
}

QJsonObject CountJson(const QMap<QString, int>& counts)
{
    QJsonObject o;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
} // namespace

void RecordSummary::Take(const ProvisionRecord& r)
{
    // A terminal looked at again after its reboot has its line already: counted under its outcome only,
    // never as a second terminal.
    if (r.outcome == ProvisionRecord::Outcome::Skipped) {
        ++perOutcome_[ProvisionRecord::OutcomeName(r.outcome)];
        return;
    }
    ++terminals_;
    failures_ += r.outcome != ProvisionRecord::Outcome::Provisioned;
    ++perOutcome_[ProvisionRecord::OutcomeName(r.outcome)];
    ++perModel_[OrNone(r.model)];
    ++perFirmware_[OrNone(r.firmwareAfter)];
    if (keep_)
        records_ << r;
    if (sink_)
        sink_(r);
}

QList<ProvisionRecord> RecordSummary::Failures() const
{
    QList<ProvisionRecord> f;
    for (const auto& r : records_)
        if (r.outcome != ProvisionRecord::Outcome::Provisioned)
            f << r;
    return f;
}

QString RecordSummary::TextHead() const
{
    QString t = QStringLiteral("Терминалов: %1\n").arg(Terminals());
    const auto block = [&t](const QString& title, const QMap<QString, int>& counts) {
        t += title + QStringLiteral(":\n");
        for (auto it = counts.begin(); it != counts.end(); ++it)
            t += QStringLiteral("  %1  %2\n").arg(it.value(), 5).arg(Printable(it.key()));
    };
    block(QStringLiteral("По итогу"), PerOutcome());
    block(QStringLiteral("По модели"), PerModel());
    block(QStringLiteral("По прошивке после"), PerFirmwareAfter());
    if (failures_ > 0)
        t += QStringLiteral("Неудачи:\n");
    return t;
}

QString RecordSummary::TextFailure(const ProvisionRecord& r)
{
    return QStringLiteral("  %1 %2 %3 %4: %5\n")
        .arg(r.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Printable(r.adapter),
             Printable(OrNone(r.model)), Printable(OrNone(r.serial)),
             Printable(r.error.isEmpty() ? ProvisionRecord::OutcomeName(r.outcome) : r.error));
}

QString RecordSummary::TextTail() const
{
    return unreadable_ > 0 ? QStringLiteral("Строк не из записи: %1\n").arg(unreadable_) : QString();
}

QString RecordSummary::Text() const
{
    QString t = TextHead();
    for (const auto& r : Failures())
        t += TextFailure(r);
    return t + TextTail();
}

namespace {
QJsonObject FailureJson(const ProvisionRecord& r)
{
    return QJsonObject{{QStringLiteral("Started"), r.started.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("Adapter"), r.adapter},
                       {QStringLiteral("Model"), r.model},
                       {QStringLiteral("Serial"), r.serial},
                       {QStringLiteral("Outcome"), ProvisionRecord::OutcomeName(r.outcome)},
                       {QStringLiteral("Error"), r.error}};
}
} // namespace

QJsonObject RecordSummary::Counts() const
{
    return QJsonObject{{QStringLiteral("Terminals"), Terminals()},
                       {QStringLiteral("PerOutcome"), CountJson(PerOutcome())},
                       {QStringLiteral("PerModel"), CountJson(PerModel())},
                       {QStringLiteral("PerFirmwareAfter"), CountJson(PerFirmwareAfter())},
                       {QStringLiteral("UnreadableLines"), unreadable_}};
}

QJsonObject RecordSummary::Json() const
{
    QJsonArray failures;
    for (const auto& r : Failures())
        failures.append(FailureJson(r));
    QJsonObject o = Counts();
    o.insert(QStringLiteral("Failures"), failures);
    return o;
}

// "Failures" sorts before every other member: the array opens the object.
QByteArray RecordSummary::JsonHead()
{
    return QByteArrayLiteral("{\"Failures\":[");
}

QByteArray RecordSummary::JsonFailure(const ProvisionRecord& r)
{
    return QJsonDocument(FailureJson(r)).toJson(QJsonDocument::Compact);
}

QByteArray RecordSummary::JsonTail() const
{
    return "]," + QJsonDocument(Counts()).toJson(QJsonDocument::Compact).sliced(1);
}

namespace {
QString CsvField(QString text)
{
    text = Printable(text);
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(';')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}
} // namespace

QString RecordSummary::CsvHeader()
{
    return QStringLiteral("Started,Ended,Adapter,Type,Model,Serial,Mac,FwBefore,FwAfter,ConfigSaved,Outcome,Error\n");
}

QString RecordSummary::CsvRow(const ProvisionRecord& r)
{
    const QStringList fields{r.started.toUTC().toString(Qt::ISODate),
                             r.ended.toUTC().toString(Qt::ISODate),
                             r.adapter,
                             r.type,
                             r.model,
                             r.serial,
                             r.mac,
                             r.firmwareBefore,
                             r.firmwareAfter,
                             r.configSaved ? QStringLiteral("yes") : QStringLiteral("no"),
                             ProvisionRecord::OutcomeName(r.outcome),
                             r.error};
    QStringList out;
    for (const QString& f : fields)
        out << CsvField(f);
    return out.join(QLatin1Char(',')) + QLatin1Char('\n');
}

QString RecordSummary::Csv() const
{
    QString t = CsvHeader();
    for (const auto& r : records_)
        t += CsvRow(r);
    return t;
}
