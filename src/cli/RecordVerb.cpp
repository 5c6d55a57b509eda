#include "RecordVerb.h"

#include "ProvisionVerb.h"
#include "diag/PrintableText.h"
#include "diag/SafeFile.h"
#include "provision/RecordSummary.h"

#include <QJsonDocument>

QList<QCommandLineOption> RecordVerb::Options() const
{
    return {{QStringLiteral("csv"), QStringLiteral("Print one row per terminal as CSV, a header first.")}};
}

int RecordVerb::Execute(CliContext& c)
{
    const QStringList files = c.parser.positionalArguments().mid(1);
    if (files.size() > 1 || (c.json && c.parser.isSet(QStringLiteral("csv")))) {
        c.err << "kmctl record: one FILE, and --json or --csv, not both" << Qt::endl;
        return 2;
    }
    const QString path = files.isEmpty() ? ProvisionVerb::DefaultRecordFile() : files.first();
    QByteArray bytes;
    QString error;
    if (!SafeFile::Read(path, RecordSummary::MaxFileBytes, bytes, &error)) {
        c.err << "kmctl record: " << PrintableText::Lines(error) << Qt::endl;
        return 1;
    }
    const RecordSummary summary = RecordSummary::FromBytes(bytes);
    if (c.json)
        c.out << QJsonDocument(summary.Json()).toJson(QJsonDocument::Compact) << Qt::endl;
    else if (c.parser.isSet(QStringLiteral("csv")))
        c.out << summary.Csv();
    else
        c.out << summary.Text();
    c.out.flush();
    if (summary.Unreadable() > 0)
        c.err << "kmctl record: " << summary.Unreadable() << " line(s) of " << PrintableText::Escape(path)
              << " are no record and were skipped" << Qt::endl;
    return 0;
}
