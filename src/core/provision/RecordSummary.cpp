#include "provision/RecordSummary.h"

#include "diag/PrintableText.h"

#include <QJsonArray>
#include <QStringList>

// Adds to what is already held, so several files can be fed in turn. Each call needs whole lines:
// one split over two calls would be parsed as two pieces.
void RecordSummary::Add(const QByteArray& bytes)
{
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        std::optional<ProvisionRecord> r;
        // A longer line is not parsed at all; r stays empty and the line counts as unreadable. One
        // of exactly MaxLineBytes is still parsed.
        if (line.size() <= MaxLineBytes)
            r = ProvisionRecord::FromJson(line);
        if (r)
            records_ << *r;
        else
            ++unreadable_;
    }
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

QMap<QString, int> RecordSummary::PerOutcome() const
{
    QMap<QString, int> m;
    for (const auto& r : records_)
        ++m[ProvisionRecord::OutcomeName(r.outcome)];
    return m;
}

QMap<QString, int> RecordSummary::PerModel() const
{
    QMap<QString, int> m;
    for (const auto& r : records_)
        ++m[OrNone(r.model)];
    return m;
}

QMap<QString, int> RecordSummary::PerFirmwareAfter() const
{
    QMap<QString, int> m;
    for (const auto& r : records_)
        ++m[OrNone(r.firmwareAfter)];
    return m;
}

QList<ProvisionRecord> RecordSummary::Failures() const
{
    QList<ProvisionRecord> f;
    // Interrupted runs are listed here too.
    for (const auto& r : records_)
        if (r.outcome != ProvisionRecord::Outcome::Provisioned)
            f << r;
    return f;
}

QString RecordSummary::Text() const
{
    QString t = QStringLiteral("Терминалов: %1\n").arg(Terminals());
    const auto block = [&t](const QString& title, const QMap<QString, int>& counts) {
        t += title + QStringLiteral(":\n");
        // QMap iterates in key order, so the listing is stable. The count is right-aligned to five
        // characters, and the key goes in last so that a "%1" in it is not taken for a
        // placeholder.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            t += QStringLiteral("  %1  %2\n").arg(it.value(), 5).arg(Printable(it.key()));
    };
    block(QStringLiteral("По итогу"), PerOutcome());
    block(QStringLiteral("По модели"), PerModel());
    block(QStringLiteral("По прошивке после"), PerFirmwareAfter());
    const auto failures = Failures();
    if (!failures.isEmpty()) {
        t += QStringLiteral("Неудачи:\n");
        // All five texts go into a single arg() call, so a "%1" inside an error message is printed
        // as it stands.
        for (const auto& r : failures)
            t += QStringLiteral("  %1 %2 %3 %4: %5\n")
                     .arg(r.started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Printable(r.adapter),
                          Printable(OrNone(r.model)), Printable(OrNone(r.serial)),
                          Printable(r.error.isEmpty() ? ProvisionRecord::OutcomeName(r.outcome) : r.error));
    }
    if (unreadable_ > 0)
        t += QStringLiteral("Строк не из записи: %1\n").arg(unreadable_);
    return t;
}

QJsonObject RecordSummary::Json() const
{
    QJsonArray failures;
    // An empty model stays empty here, whereas PerModel counts it under "(none)".
    for (const auto& r : Failures())
        failures.append(QJsonObject{{QStringLiteral("Started"), r.started.toUTC().toString(Qt::ISODateWithMs)},
                                    {QStringLiteral("Adapter"), r.adapter},
                                    {QStringLiteral("Model"), r.model},
                                    {QStringLiteral("Serial"), r.serial},
                                    {QStringLiteral("Outcome"), ProvisionRecord::OutcomeName(r.outcome)},
                                    {QStringLiteral("Error"), r.error}});
    return QJsonObject{{QStringLiteral("Terminals"), Terminals()},
                       {QStringLiteral("PerOutcome"), CountJson(PerOutcome())},
                       {QStringLiteral("PerModel"), CountJson(PerModel())},
                       {QStringLiteral("PerFirmwareAfter"), CountJson(PerFirmwareAfter())},
                       {QStringLiteral("Failures"), failures},
                       {QStringLiteral("UnreadableLines"), unreadable_}};
}

namespace {
QString CsvField(QString text)
{
    text = Printable(text);
    // Spreadsheets can take text starting with one of these as a formula; the apostrophe marks it
    // as text. It goes in before the quoting so that it lands inside the quotes: =1,2 becomes
    // '=1,2 and then "'=1,2".
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    // Line breaks need no check, as Printable has already replaced them. The semicolon is included
    // because spreadsheets in some locales split on it.
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(';')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}
} // namespace

QString RecordSummary::Csv() const
{
    QString t = QStringLiteral("Started,Ended,Adapter,Type,Model,Serial,Mac,FwBefore,FwAfter,ConfigSaved,Outcome,Error\n");
    for (const auto& r : records_) {
        // The order must match the header line above, column for column.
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
        t += out.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return t;
}
