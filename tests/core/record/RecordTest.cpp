// The record line of a provisioned terminal and the summary of a record file.
#include "core/diag/PrintableText.h"
#include "core/record/ProvisionRecord.h"
#include "core/record/RecordSummary.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace {

ProvisionRecord Sample(const QString& model, const QString& fwAfter, ProvisionRecord::Outcome outcome,
                       const QString& error = QString())
{
    ProvisionRecord r;
    r.started = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
    r.ended = r.started.addMSecs(4200);
    r.adapter = QStringLiteral("eth1");
    r.type = QStringLiteral("KMB-RG");
    r.model = model;
    r.serial = QStringLiteral("VRN0A0000001");
    r.serialFrom = QStringLiteral("/info.html");
    r.mac = QStringLiteral("02:4B:4D:00:00:01");
    r.firmwareBefore = QStringLiteral("2.2.1339");
    r.firmwareAfter = fwAfter;
    r.steps << ProvisionRecord::Step{QStringLiteral("identify"), QStringLiteral("done"), QString()};
    r.rows = QJsonObject{{QStringLiteral("Internet"), QStringLiteral("ok")}};
    r.configSaved = outcome == ProvisionRecord::Outcome::Provisioned;
    r.outcome = outcome;
    r.error = error;
    r.waitedMs = 3000;
    r.version = QStringLiteral("1.0.0.0");
    return r;
}

TEST(ProvisionRecord, ALineReadsBackAsItWasWritten)
{
    const ProvisionRecord r = Sample(QStringLiteral("KMB-RG 7702W"), QStringLiteral("2.2.1339"),
                                     ProvisionRecord::Outcome::Failed, QStringLiteral("Ошибка: нет ответа"));
    const QByteArray line = r.ToLine({});
    EXPECT_FALSE(line.contains('\n'));
    const auto back = ProvisionRecord::FromJson(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ToJson(), r.ToJson());
}

// A secret never reaches the record, wherever it turns up: a terminal that shows the WiFi key as its
// serial number, an error text that quotes the PPPoE password, a row named after it.
TEST(ProvisionRecord, SecretsAreMaskedWhereverTheyTurnUp)
{
    ProvisionRecord r = Sample(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"), ProvisionRecord::Outcome::Failed,
                               QStringLiteral("login bench with pppoe-Pass-1 refused"));
    r.serial = QStringLiteral("wifi-KEY-99");
    r.rows.insert(QStringLiteral("pppoe-Pass-1"), QStringLiteral("wifi-KEY-99"));
    r.steps << ProvisionRecord::Step{QStringLiteral("configure"), QStringLiteral("failed"),
                                     QStringLiteral("key wifi-KEY-99")};
    const QByteArray line = r.ToLine({QStringLiteral("pppoe-Pass-1"), QStringLiteral("wifi-KEY-99"), QString()});
    EXPECT_FALSE(line.contains("pppoe-Pass-1")) << line.constData();
    EXPECT_FALSE(line.contains("wifi-KEY-99")) << line.constData();
    EXPECT_TRUE(line.contains("login bench with *** refused")) << line.constData();
    EXPECT_TRUE(QJsonDocument::fromJson(line).isObject());
}

// A terminal's texts are cut to sane lengths in its line, so a huge model name or error never makes a line
// a reader refuses; a secret is masked before the cut, so no part of it is left.
TEST(ProvisionRecord, TextsFromATerminalAreCutSoEveryLineIsReadable)
{
    const QString huge(300 * 1024, QLatin1Char('M'));
    const QString escapes(100 * 1024, QChar(0x1b)); // six bytes each in JSON
    struct Row
    {
        const char* field;
        void (*set)(ProvisionRecord&, const QString&);
        QString (*get)(const ProvisionRecord&);
        qsizetype max;
    };
    const Row rows[] = {
        {"model", [](ProvisionRecord& r, const QString& v) { r.model = v; },
         [](const ProvisionRecord& r) { return r.model; }, ProvisionRecord::MaxNameChars},
        {"serial", [](ProvisionRecord& r, const QString& v) { r.serial = v; },
         [](const ProvisionRecord& r) { return r.serial; }, ProvisionRecord::MaxNameChars},
        {"mac", [](ProvisionRecord& r, const QString& v) { r.mac = v; }, [](const ProvisionRecord& r) { return r.mac; },
         ProvisionRecord::MaxNameChars},
        {"firmware before", [](ProvisionRecord& r, const QString& v) { r.firmwareBefore = v; },
         [](const ProvisionRecord& r) { return r.firmwareBefore; }, ProvisionRecord::MaxNameChars},
        {"firmware after", [](ProvisionRecord& r, const QString& v) { r.firmwareAfter = v; },
         [](const ProvisionRecord& r) { return r.firmwareAfter; }, ProvisionRecord::MaxNameChars},
        {"serial page", [](ProvisionRecord& r, const QString& v) { r.serialFrom = v; },
         [](const ProvisionRecord& r) { return r.serialFrom; }, ProvisionRecord::MaxPathChars},
        {"error", [](ProvisionRecord& r, const QString& v) { r.error = v; },
         [](const ProvisionRecord& r) { return r.error; }, ProvisionRecord::MaxErrorChars},
        {"step detail", [](ProvisionRecord& r, const QString& v) { r.steps.first().detail = v; },
         [](const ProvisionRecord& r) { return r.steps.first().detail; }, ProvisionRecord::MaxDetailChars},
    };
    for (const Row& row : rows) {
        for (const QString& value : {huge, escapes}) {
            SCOPED_TRACE(row.field);
            ProvisionRecord r =
                Sample(QStringLiteral("KMA-RG"), QStringLiteral("6.1.1"), ProvisionRecord::Outcome::Failed);
            row.set(r, value);
            const QByteArray line = r.ToLine({});
            EXPECT_LE(line.size(), ProvisionRecord::MaxLineBytes);
            const RecordSummary summary = RecordSummary::FromBytes(line + '\n');
            EXPECT_EQ(summary.Unreadable(), 0);
            const auto back = ProvisionRecord::FromJson(line);
            ASSERT_TRUE(back.has_value());
            const QString got = row.get(*back);
            EXPECT_EQ(got.size(), row.max);
            EXPECT_EQ(got.back(), QChar(0x2026));
            EXPECT_EQ(got.chopped(1), value.first(row.max - 1));
        }
    }

    // A text within its length is kept whole.
    ProvisionRecord fits = Sample(QString(ProvisionRecord::MaxNameChars, QLatin1Char('m')), QStringLiteral("6.1.1"),
                                  ProvisionRecord::Outcome::Failed);
    EXPECT_EQ(ProvisionRecord::FromJson(fits.ToLine({}))->model, fits.model);

    // A secret that straddles the cut leaves nothing of itself.
    ProvisionRecord straddles = Sample(QString(60, QLatin1Char('m')) + QStringLiteral("Wifi-S3cret-H") + huge,
                                       QStringLiteral("6.1.1"), ProvisionRecord::Outcome::Failed);
    const QByteArray masked = straddles.ToLine({QStringLiteral("Wifi-S3cret-H")});
    EXPECT_FALSE(masked.contains("Wifi")) << masked.left(200).constData();

    // A flood of writes is cut to what the line can hold, the first writes kept.
    ProvisionRecord flood = Sample(QStringLiteral("KMA-RG"), QStringLiteral("6.1.1"), ProvisionRecord::Outcome::Failed);
    for (int i = 0; i < 5000; ++i)
        flood.writes.append(QJsonObject{{QStringLiteral("Area"), QStringLiteral("Internet")},
                                        {QStringLiteral("Request"), QStringLiteral("/w%1").arg(i)},
                                        {QStringLiteral("Reason"), escapes}});
    const QByteArray floodLine = flood.ToLine({});
    EXPECT_LE(floodLine.size(), ProvisionRecord::MaxLineBytes);
    const auto floodBack = ProvisionRecord::FromJson(floodLine);
    ASSERT_TRUE(floodBack.has_value());
    ASSERT_FALSE(floodBack->writes.isEmpty());
    EXPECT_EQ(floodBack->writes.first().toObject().value(QStringLiteral("Request")).toString(), QStringLiteral("/w0"));
}

TEST(RecordSummary, CountsPerOutcomeModelAndFirmwareAndListsTheFailures)
{
    QByteArray file;
    file += Sample(QStringLiteral("KMB-RG 7702W"), QStringLiteral("2.2.1339"), ProvisionRecord::Outcome::Provisioned)
                .ToLine({}) +
            '\n';
    file += Sample(QStringLiteral("KMB-RG 7702W"), QStringLiteral("2.2.1340"), ProvisionRecord::Outcome::Provisioned)
                .ToLine({}) +
            '\n';
    file += Sample(QStringLiteral("KMB-2 7700"), QString(), ProvisionRecord::Outcome::Failed,
                   QStringLiteral("the terminal was not identified"))
                .ToLine({}) +
            '\n';
    const RecordSummary s = RecordSummary::FromBytes(file);
    EXPECT_EQ(s.Terminals(), 3);
    EXPECT_EQ(s.Unreadable(), 0);
    EXPECT_EQ(s.PerOutcome(), (QMap<QString, int>{{QStringLiteral("provisioned"), 2}, {QStringLiteral("failed"), 1}}));
    EXPECT_EQ(s.PerModel(), (QMap<QString, int>{{QStringLiteral("KMB-RG 7702W"), 2}, {QStringLiteral("KMB-2 7700"), 1}}));
    EXPECT_EQ(s.PerFirmwareAfter(), (QMap<QString, int>{{QStringLiteral("2.2.1339"), 1},
                                                        {QStringLiteral("2.2.1340"), 1},
                                                        {QStringLiteral("(none)"), 1}}));
    ASSERT_EQ(s.Failures().size(), 1);
    EXPECT_TRUE(s.Text().contains(QStringLiteral("the terminal was not identified")));
    const QJsonObject json = s.Json();
    EXPECT_EQ(json.value(QStringLiteral("Terminals")).toInt(), 3);
    EXPECT_EQ(json.value(QStringLiteral("Failures")).toArray().size(), 1);
    EXPECT_EQ(s.Csv().count(QLatin1Char('\n')), 4);
}

// A terminal looked at again after its reboot leaves a "skipped" line: it is counted under that outcome
// only, never as a second terminal, a second model or a failure.
TEST(RecordSummary, ASkippedLineIsNoSecondTerminal)
{
    const ProvisionRecord done =
        Sample(QStringLiteral("KMB-RG 7702W"), QStringLiteral("2.2.1339"), ProvisionRecord::Outcome::Provisioned);
    ProvisionRecord again = done;
    again.outcome = ProvisionRecord::Outcome::Skipped;
    again.error = QStringLiteral("the terminal provisioned last, back on the cable");
    const QByteArray line = again.ToLine({});
    ASSERT_TRUE(line.contains("\"Outcome\":\"skipped\""));
    ASSERT_EQ(ProvisionRecord::FromJson(line)->outcome, ProvisionRecord::Outcome::Skipped);
    const RecordSummary s = RecordSummary::FromBytes(done.ToLine({}) + '\n' + line + '\n' + line + '\n');
    EXPECT_EQ(s.Terminals(), 1);
    EXPECT_EQ(s.PerOutcome(), (QMap<QString, int>{{QStringLiteral("provisioned"), 1}, {QStringLiteral("skipped"), 2}}));
    EXPECT_EQ(s.PerModel(), (QMap<QString, int>{{QStringLiteral("KMB-RG 7702W"), 1}}));
    EXPECT_TRUE(s.Failures().isEmpty());
    EXPECT_EQ(s.Json().value(QStringLiteral("Terminals")).toInt(), 1);
}

// A record cut by a power loss, edited by hand or not a record at all: bad lines are counted and
// skipped, the good ones still count.
TEST(RecordSummary, LinesThatAreNoRecordAreCountedAndSkipped)
{
    const QByteArray good =
        Sample(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"), ProvisionRecord::Outcome::Provisioned).ToLine({});
    QByteArray file = good + '\n';
    file += good.left(good.size() / 2) + '\n';               // cut mid-line
    file += QByteArray("\x00\xff\xfe binary\x01", 12) + '\n'; // binary
    file += "[1,2,3]\n{\"Outcome\":\"provisioned\"}\n";        // JSON, but no record
    file += "{\"Started\":\"x\",\"Outcome\":\"failed\",\"Model\":\"" + QByteArray(RecordSummary::MaxLineBytes, 'A') +
            "\"}\n"; // oversized
    file += "\n\n" + good; // blank lines, no final line feed
    const RecordSummary s = RecordSummary::FromBytes(file);
    EXPECT_EQ(s.Terminals(), 2);
    EXPECT_EQ(s.Unreadable(), 5);
    EXPECT_TRUE(s.Text().contains(QStringLiteral("Строк не из записи: 5"))) << s.Text().toStdString();
}

// What a terminal's page or a hand-edited line puts into a field cannot become a formula, a new row
// or a new column of the spreadsheet, nor a new line of the summary.
TEST(RecordSummary, CsvAndTextKeepHostileFieldsInTheirCells)
{
    ProvisionRecord r = Sample(QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("2.2"),
                               ProvisionRecord::Outcome::Failed, QStringLiteral("bad,\nnext\rline"));
    const RecordSummary s = RecordSummary::FromBytes(r.ToLine({}));
    const QString csv = s.Csv();
    EXPECT_EQ(csv.count(QLatin1Char('\n')), 2) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\""))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\"bad,\\nnext\\rline\""))) << csv.toStdString();
    const QString text = s.Text();
    EXPECT_FALSE(text.contains(QStringLiteral("bad,\n"))) << text.toStdString();
}

// What the record verb prints when it reads the file in pieces, twice: head, failures, tail.
struct Pieces
{
    QString text;
    QByteArray json;
    QString csv;
    RecordSummary summary{false};
};

Pieces ReadInChunks(const QByteArray& file, qsizetype chunk)
{
    Pieces p;
    const auto feed = [&](RecordSummary& s) {
        for (qsizetype at = 0; at < file.size(); at += chunk)
            s.Feed(QByteArrayView(file).sliced(at, qMin(chunk, file.size() - at)));
        s.Finish();
    };
    p.summary.SetSink([&p](const ProvisionRecord& r) { p.csv += RecordSummary::CsvRow(r); });
    feed(p.summary);
    p.text = p.summary.TextHead();
    p.json = RecordSummary::JsonHead();
    RecordSummary second(false);
    bool first = true;
    second.SetSink([&](const ProvisionRecord& r) {
        if (r.outcome == ProvisionRecord::Outcome::Provisioned)
            return;
        p.text += RecordSummary::TextFailure(r);
        if (!std::exchange(first, false))
            p.json += ',';
        p.json += RecordSummary::JsonFailure(r);
    });
    feed(second);
    p.text += p.summary.TextTail();
    p.json += p.summary.JsonTail();
    p.csv = RecordSummary::CsvHeader() + p.csv;
    return p;
}

// Read in pieces of any size (a byte at a time included), holding no records, the summary prints what
// the whole file read at once prints; a cut line glued to a whole one costs only the fragment, and
// every skipped line is told by its line and byte.
TEST(RecordSummary, ReadInPiecesItSaysWhatTheWholeFileSays)
{
    const QByteArray ok =
        Sample(QStringLiteral("KMB-RG"), QStringLiteral("2.2.1339"), ProvisionRecord::Outcome::Provisioned).ToLine({});
    const QByteArray bad = Sample(QStringLiteral("KMB-2"), QString(), ProvisionRecord::Outcome::Failed,
                                  QStringLiteral("нет ответа"))
                               .ToLine({});
    ASSERT_TRUE(ok.startsWith("{\"Adapter\":")) << "the line starts as the reader expects";
    QByteArray file;
    file += ok + '\n';                                      // line 1
    file += bad.left(70) + ok + '\n';                       // 2: a fragment glued to a whole line
    file += bad + '\n';                                     // 3
    file += bad.left(90) + bad.left(30) + '\n';             // 4: two fragments, nothing whole
    file += QByteArray(RecordSummary::MaxLineBytes + 5, '{') + '\n'; // 5: overlong
    file += "{\"Adapter\":" + bad + '\n';                   // 6: a line cut right after its first name
    file += ok;                                             // 7: no final line feed
    const RecordSummary whole = RecordSummary::FromBytes(file);
    EXPECT_EQ(whole.Terminals(), 5);
    EXPECT_EQ(whole.FailureCount(), 2);
    EXPECT_EQ(whole.Unreadable(), 4);
    const qint64 line2 = ok.size() + 1;
    const qint64 line4 = line2 + 70 + ok.size() + 1 + bad.size() + 1;
    const qint64 line5 = line4 + 120 + 1;
    const qint64 line6 = line5 + RecordSummary::MaxLineBytes + 5 + 1;
    ASSERT_EQ(whole.SkippedLines().size(), 4);
    EXPECT_EQ(whole.SkippedLines()[0].line, 2);
    EXPECT_EQ(whole.SkippedLines()[0].offset, line2);
    EXPECT_TRUE(whole.SkippedLines()[0].fragment);
    EXPECT_EQ(whole.SkippedLines()[1].line, 4);
    EXPECT_EQ(whole.SkippedLines()[1].offset, line4);
    EXPECT_FALSE(whole.SkippedLines()[1].fragment);
    EXPECT_EQ(whole.SkippedLines()[2].line, 5);
    EXPECT_EQ(whole.SkippedLines()[2].offset, line5);
    EXPECT_EQ(whole.SkippedLines()[3].line, 6);
    EXPECT_EQ(whole.SkippedLines()[3].offset, line6);
    EXPECT_TRUE(whole.SkippedLines()[3].fragment);

    for (const qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(4096), file.size()}) {
        SCOPED_TRACE(chunk);
        const Pieces p = ReadInChunks(file, chunk);
        EXPECT_EQ(p.text, whole.Text());
        EXPECT_EQ(p.json, QJsonDocument(whole.Json()).toJson(QJsonDocument::Compact));
        EXPECT_EQ(p.csv, whole.Csv());
        EXPECT_TRUE(p.summary.Records().isEmpty()) << "nothing kept";
        ASSERT_EQ(p.summary.SkippedLines().size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.summary.SkippedLines()[i].line, whole.SkippedLines()[i].line);
            EXPECT_EQ(p.summary.SkippedLines()[i].offset, whole.SkippedLines()[i].offset);
        }
    }
}

// A file of nothing but skipped lines tells the first few by place and counts them all.
TEST(RecordSummary, ManySkippedLinesAreCountedAndTheFirstTold)
{
    QByteArray file;
    for (int i = 0; i < 500; ++i)
        file += "not a record\n";
    const RecordSummary s = RecordSummary::FromBytes(file);
    EXPECT_EQ(s.Unreadable(), 500);
    ASSERT_EQ(s.SkippedLines().size(), RecordSummary::MaxSkippedTold);
    EXPECT_EQ(s.SkippedLines().last().line, RecordSummary::MaxSkippedTold);
    EXPECT_EQ(s.SkippedLines().last().offset, 13 * (RecordSummary::MaxSkippedTold - 1));
}

// What a terminal said reaches the summary escaped as every console line is: no control character and no
// character that turns the rest of the line around.
TEST(RecordSummary, ControlAndBidirectionalCharactersOfATerminalAreEscaped)
{
    const QString rlo = QString(QChar(0x202e));
    ProvisionRecord r = Sample(QStringLiteral("KMA-RG") + rlo + QStringLiteral("W2077\x1b[2J"), QStringLiteral("2.2"),
                               ProvisionRecord::Outcome::Failed,
                               QStringLiteral("bell\x07") + QChar(0x2066) + QStringLiteral("x") + QChar(0x9b));
    r.serial = QStringLiteral("SN") + QChar(0x200f) + QStringLiteral("1");
    const RecordSummary s = RecordSummary::FromBytes(r.ToLine({}));
    for (const QString& out : {s.Text(), s.Csv()}) {
        for (const QChar c : out)
            EXPECT_FALSE(c != QLatin1Char('\n') && PrintableText::IsHidden(c.unicode()))
                << "U+" << std::hex << int(c.unicode()) << " in " << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("KMA-RG\\u202eW2077\\x1b[2J"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("SN\\u200f1"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("bell\\x07\\u2066x\\u009b"))) << out.toStdString();
    }
}

} // namespace
