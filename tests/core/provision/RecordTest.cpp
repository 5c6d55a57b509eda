// The record line of a provisioned terminal and the summary of a record file.
#include "diag/PrintableText.h"
#include "provision/ProvisionRecord.h"
#include "provision/RecordSummary.h"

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
