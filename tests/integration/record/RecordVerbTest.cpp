// kmctl record over record files as a bench leaves them: cut lines, lines glued to fragments, files far
// larger than memory should hold, and names that are no file.
#include "ProcessRun.h"
#include "core/record/ProvisionRecord.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QString Kmctl()
{
    return QStringLiteral(KM_BIN_DIR "/kmctl");
}

QByteArray Line(ProvisionRecord::Outcome outcome, const QString& serial)
{
    ProvisionRecord r;
    r.started = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
    r.ended = r.started.addSecs(5);
    r.adapter = QStringLiteral("eth1");
    r.type = QStringLiteral("KMB-RG");
    r.model = QStringLiteral("KMB-RG 7702W");
    r.serial = serial;
    r.outcome = outcome;
    r.error = outcome == ProvisionRecord::Outcome::Provisioned ? QString() : QStringLiteral("нет ответа");
    return r.ToLine({});
}

// A worker's line cut by a full disk, the next line glued to it after space was freed: the summary
// loses only the fragment and says where it was.
TEST(RecordVerb, AFragmentCostsOnlyItselfAndIsToldByPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("record.jsonl"));
    const QByteArray a = Line(ProvisionRecord::Outcome::Provisioned, QStringLiteral("VRN000000001"));
    const QByteArray b = Line(ProvisionRecord::Outcome::Failed, QStringLiteral("VRN000000002"));
    const QByteArray c = Line(ProvisionRecord::Outcome::Provisioned, QStringLiteral("VRN000000003"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(a + '\n' + b.left(100) + c + '\n' + b + '\n' + a.left(50));
    f.close();

    const ProcessRun json = RunProcess(Kmctl(), {QStringLiteral("record"), path, QStringLiteral("--json")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject s = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(s.value(QStringLiteral("Terminals")).toInt(), 3) << json.out.constData();
    EXPECT_EQ(s.value(QStringLiteral("PerOutcome")).toObject().value(QStringLiteral("provisioned")).toInt(), 2);
    EXPECT_EQ(s.value(QStringLiteral("UnreadableLines")).toInt(), 2);
    EXPECT_EQ(s.value(QStringLiteral("Failures")).toArray().size(), 1);
    EXPECT_TRUE(json.err.contains(
        QStringLiteral("%1:2 (байт %2): начало оборванной строки пропущено").arg(path).arg(a.size() + 1)))
        << json.err.toStdString();
    EXPECT_TRUE(json.err.contains(QStringLiteral("%1:4 (байт %2): это не запись")
                                      .arg(path)
                                      .arg(a.size() + 1 + 100 + c.size() + 1 + b.size() + 1)))
        << json.err.toStdString();

    const ProcessRun text = RunProcess(Kmctl(), {QStringLiteral("record"), path});
    ASSERT_EQ(text.status, 0);
    EXPECT_TRUE(text.Out().startsWith(QStringLiteral("Терминалов: 3\n"))) << text.out.constData();
    EXPECT_EQ(text.Out().count(QStringLiteral("VRN000000002: нет ответа")), 1) << text.out.constData();
    EXPECT_TRUE(text.Out().endsWith(QStringLiteral("Строк не из записи: 2\n")));
    const ProcessRun csv = RunProcess(Kmctl(), {QStringLiteral("record"), path, QStringLiteral("--csv")});
    ASSERT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out.count('\n'), 4) << csv.out.constData();
    EXPECT_TRUE(csv.out.contains("VRN000000003"));
}

// A record of 600 MB (one endless binary line, then a record) is summarised in memory that does not
// grow with it, and no FIFO or device is read.
TEST(RecordVerb, ALargeFileIsReadInBoundedMemoryAndNoFifoOrDeviceIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.jsonl"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(600ll * 1024 * 1024)); // sparse: zeros, no line feed
        ASSERT_TRUE(f.seek(f.size()));
        f.write("\n" + Line(ProvisionRecord::Outcome::Failed, QStringLiteral("VRN000000009")) + '\n');
    }
    const ProcessRun run = RunProcess(Kmctl(), {QStringLiteral("record"), path, QStringLiteral("--json")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject s = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(s.value(QStringLiteral("Terminals")).toInt(), 1);
    EXPECT_EQ(s.value(QStringLiteral("UnreadableLines")).toInt(), 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("%1:1 (байт 0): это не запись").arg(path))) << run.err.toStdString();
    // The largest of this test's children so far: the kmctl runs.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "peak resident kB of kmctl record";

    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& name : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        SCOPED_TRACE(name.toStdString());
        const ProcessRun refused = RunProcess(Kmctl(), {QStringLiteral("record"), name}, {}, {}, 10000);
        EXPECT_EQ(refused.status, 1) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("не обычный файл"))) << refused.err.toStdString();
    }
}

} // namespace
