#include "cli/RecordVerb.h"

#include "cli/ProvisionVerb.h"
#include "core/diag/PrintableText.h"
#include "core/diag/SafeFile.h"
#include "core/record/RecordSummary.h"

#include <QFile>

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

// Feeds the file from its start up to `until` bytes (-1: to its end) in chunks; the bytes read.
qint64 FeedFile(QFile& file, RecordSummary& summary, qint64 until, QString* error)
{
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    qint64 done = 0;
    if (!file.seek(0)) {
        *error = file.errorString();
        return -1;
    }
    while (until < 0 || done < until) {
        const qint64 want = until < 0 ? kChunkBytes : qMin(kChunkBytes, until - done);
        const qint64 n = file.read(chunk.data(), want);
        if (n < 0) {
            *error = file.errorString();
            return -1;
        }
        if (n == 0)
            break;
        summary.Feed(QByteArrayView(chunk.constData(), n));
        done += n;
    }
    summary.Finish();
    return done;
}

} // namespace

QList<QCommandLineOption> RecordVerb::Options() const
{
    return {{QStringLiteral("csv"), QStringLiteral("Вывести по строке CSV на терминал, первой — строку заголовка.")}};
}

int RecordVerb::Execute(CliContext& c)
{
    const QStringList files = c.parser.positionalArguments().mid(1);
    const bool csv = c.parser.isSet(QStringLiteral("csv"));
    if (files.size() > 1 || (c.json && csv)) {
        c.err << "kmctl record: нужен один ФАЙЛ и либо --json, либо --csv, но не оба" << Qt::endl;
        return 2;
    }
    const QString path = files.isEmpty() ? ProvisionVerb::DefaultRecordFile() : files.first();
    QFile file;
    QString error;
    if (!SafeFile::OpenForReading(path, file, &error)) {
        c.err << "kmctl record: " << PrintableText::Lines(error) << Qt::endl;
        return 1;
    }
    // Read as it goes, never held whole. The counts come first in the text and the JSON, so the file is
    // read twice: for the counts, then (up to where the first reading ended: a bench may be appending)
    // for the failures. CSV rows go out as they are read.
    RecordSummary summary(false);
    if (csv) {
        c.out << RecordSummary::CsvHeader();
        summary.SetSink([&c](const ProvisionRecord& r) { c.out << RecordSummary::CsvRow(r); });
    }
    const qint64 read = FeedFile(file, summary, -1, &error);
    if (read < 0) {
        c.err << "kmctl record: " << TerminalText(path) << ": " << TerminalText(error) << Qt::endl;
        return 1;
    }
    if (!csv) {
        RecordSummary failures(false);
        bool first = true;
        if (c.json) {
            c.out << RecordSummary::JsonHead();
            failures.SetSink([&](const ProvisionRecord& r) {
                if (r.outcome == ProvisionRecord::Outcome::Provisioned)
                    return;
                if (!std::exchange(first, false))
                    c.out << ',';
                c.out << RecordSummary::JsonFailure(r);
            });
        } else {
            c.out << summary.TextHead();
            failures.SetSink([&](const ProvisionRecord& r) {
                if (r.outcome != ProvisionRecord::Outcome::Provisioned)
                    c.out << RecordSummary::TextFailure(r);
            });
        }
        if (summary.FailureCount() > 0 && FeedFile(file, failures, read, &error) < 0) {
            c.out.flush();
            c.err << "kmctl record: " << TerminalText(path) << ": " << TerminalText(error) << Qt::endl;
            return 1;
        }
        if (c.json)
            c.out << summary.JsonTail() << Qt::endl;
        else
            c.out << summary.TextTail();
    }
    c.out.flush();
    for (const RecordSummary::Skipped& s : summary.SkippedLines())
        c.err << "kmctl record: " << TerminalText(path) << ':' << s.line << " (байт " << s.offset << "): "
              << (s.fragment ? "начало оборванной строки пропущено; запись, приклеенная после него, прочитана"
                             : "это не запись, строка пропущена")
              << Qt::endl;
    if (summary.Unreadable() > 0)
        c.err << "kmctl record: строк файла " << PrintableText::Escape(path)
              << ", которые не являются записью и пропущены: " << summary.Unreadable() << Qt::endl;
    return 0;
}
