// Restore records are read with suspicion: `kmctl restore` acts only on a sound record of a wired adapter,
// names every other one with its reason, puts it aside (renamed, never deleted or overwritten) and exits 1,
// and changes nothing. Everything happens inside network namespaces the test makes, with the records in a
// folder of the test's own.
#include "NetnsPairTest.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A sound record of the PC side as a run before the change would have written it.
QJsonObject SoundRecord(const QString& adapter = QString::fromLatin1(NetnsPair::PcIf))
{
    return QJsonObject{
        {QStringLiteral("adapter"), QJsonObject{{QStringLiteral("name"), adapter},
                                                {QStringLiteral("address"), QStringLiteral("10.9.8.7")},
                                                {QStringLiteral("mask"), QStringLiteral("255.255.255.0")},
                                                {QStringLiteral("gateway"), QStringLiteral("10.9.8.1")},
                                                {QStringLiteral("dhcp"), false}}},
        {QStringLiteral("backend"), QStringLiteral("iproute2")},
        {QStringLiteral("addresses"),
         QJsonArray{QJsonObject{{QStringLiteral("cidr"), QStringLiteral("10.9.8.7/24")},
                                {QStringLiteral("valid"), QStringLiteral("forever")},
                                {QStringLiteral("preferred"), QStringLiteral("forever")}}}},
        {QStringLiteral("routes"), QJsonArray{QJsonObject{{QStringLiteral("destination"), QStringLiteral("0.0.0.0/0")},
                                                          {QStringLiteral("gateway"), QStringLiteral("10.9.8.1")},
                                                          {QStringLiteral("metric"), 0}}}},
        {QStringLiteral("pid"), 999999},
        {QStringLiteral("pidStart"), 12345},
        {QStringLiteral("time"), QStringLiteral("2024-05-01T10:00:00Z")},
    };
}

// The tests below cut, pad or patch these bytes, so a record can also be broken in ways that a
// QJsonObject cannot hold.
QByteArray Json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson();
}

// Adds two helpers to the namespace pair. The state folder is passed to each run instead of being
// a member, because each case needs a folder that holds nothing but its own record.
class HostileRecord : public NetnsPairTest
{
protected:
    HostileRecord()
        : NetnsPairTest("record tests")
    {
    }

    // Runs `kmctl restore` in the PC namespace with KM_STATE_DIR set to the given folder, so
    // records of the machine the test runs on are not touched. No adapter is named, so kmctl has
    // to judge whatever it finds there.
    ProcessRun Restore(const QString& folder)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_STATE_DIR"), folder);
        return RunProcess(QStringLiteral("ip"), pair->InPc(KmBin("kmctl"), {QStringLiteral("restore")}), env, {},
                          30000);
    }

    QString LoAddresses() const
    {
        return NetnsPair::Exec(pair->pcNs, {QStringLiteral("ip"), QStringLiteral("-4"), QStringLiteral("-o"),
                                            QStringLiteral("address"), QStringLiteral("show"), QStringLiteral("dev"),
                                            QStringLiteral("lo")});
    }
};

TEST_F(HostileRecord, UnusableRecordsAreNamedPutAsideAndChangeNothing)
{
    const QString pc = QString::fromLatin1(NetnsPair::PcIf);
    const QString file = QStringLiteral("adapter-%1.json").arg(pc);
    struct Case
    {
        const char* name;
        QString file;
        // Makes the record at `path` (the folder is empty before).
        std::function<bool(const QString& path)> make;
        QString said;
    };
    const auto write = [](const QByteArray& bytes) {
        return [bytes](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
    };
    QJsonObject lo = SoundRecord(QStringLiteral("lo"));
    lo[QStringLiteral("addresses")] = QJsonArray{QJsonObject{{QStringLiteral("cidr"), QStringLiteral("10.1.2.3/8")},
                                                             {QStringLiteral("valid"), QStringLiteral("forever")},
                                                             {QStringLiteral("preferred"), QStringLiteral("forever")}}};
    lo[QStringLiteral("routes")] = QJsonArray{};
    QJsonObject refused = SoundRecord();
    QJsonArray refusedList = refused[QStringLiteral("addresses")].toArray();
    refusedList.append(QJsonObject{{QStringLiteral("cidr"), QStringLiteral("300.1.1.1/24")},
                                   {QStringLiteral("valid"), QStringLiteral("forever")},
                                   {QStringLiteral("preferred"), QStringLiteral("forever")}});
    refused[QStringLiteral("addresses")] = refusedList;
    QJsonObject twice = SoundRecord();
    QJsonArray twiceList = twice[QStringLiteral("addresses")].toArray();
    twiceList.append(twiceList.at(0));
    twice[QStringLiteral("addresses")] = twiceList;
    QJsonObject flood = SoundRecord();
    QJsonArray many;
    for (int i = 0; i < 10000; ++i)
        many.append(
            QJsonObject{{QStringLiteral("cidr"), QStringLiteral("10.%1.%2.1/24").arg(i / 250 + 10).arg(i % 250)},
                        {QStringLiteral("valid"), QStringLiteral("forever")},
                        {QStringLiteral("preferred"), QStringLiteral("forever")}});
    flood[QStringLiteral("addresses")] = many;
    QJsonObject hugePid = SoundRecord();
    const QByteArray hugePidText = Json(hugePid).replace("999999", "1e300");
    const QByteArray whole = Json(SoundRecord());
    QTemporaryDir elsewhere;
    const QString linked = elsewhere.filePath(QStringLiteral("record.json"));
    write(whole)(linked);

    const Case cases[] = {
        {"loopback", QStringLiteral("adapter-lo.json"), write(Json(lo)),
         QStringLiteral("lo: это не проводная сетевая карта, которую меняет эта программа")},
        {"refused address", file, write(Json(refused)), QStringLiteral("«300.1.1.1/24» нельзя дать")},
        {"address twice", file, write(Json(twice)), QStringLiteral("10.9.8.7/24 в ней дважды")},
        {"10000 addresses", file, write(Json(flood)), QStringLiteral("больше 262144 байт")},
        {"garbage", file,
         write(QByteArray("\x7f"
                          "ELF\x01\x02 garbage {{{")),
         QStringLiteral("не JSON")},
        {"truncated", file, write(whole.left(whole.size() / 2)), QStringLiteral("не JSON")},
        {"symbolic link", file, [&](const QString& path) { return QFile::link(linked, path); },
         QStringLiteral("символическая ссылка")},
        {"fifo", file, [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         QStringLiteral("не обычный файл")},
        {"2 MB", file, write(Json(SoundRecord()) + QByteArray(2 * 1024 * 1024, ' ')),
         QStringLiteral("больше 262144 байт")},
        {"pid 1e300", file, write(hugePidText), QStringLiteral("нет номера процесса")},
        {"filed under another name", file, write(Json(SoundRecord(QStringLiteral("lo")))),
         QStringLiteral("названа сетевая карта lo, а не карта её файла")},
    };
    const QString addressesBefore = pair->PcAddresses();
    const QString routesBefore = pair->PcRoutes();
    const QString loBefore = LoAddresses();
    ASSERT_EQ(addressesBefore, QStringLiteral("10.9.8.7/24"));
    // The adapter is moved first: a record that were used would bring 10.9.8.7 back.
    ASSERT_EQ(NetnsPair::Exec(pair->pcNs, {QStringLiteral("ip"), QStringLiteral("address"), QStringLiteral("add"),
                                           QStringLiteral("192.168.1.2/24"), QStringLiteral("dev"), pc}),
              QString());
    const QString moved = pair->PcAddresses();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir state;
        ASSERT_TRUE(c.make(QDir(state.path()).filePath(c.file)));
        const ProcessRun r = Restore(state.path());
        EXPECT_EQ(r.status, 1) << r.Out().toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.Out().contains(c.said)) << r.Out().toStdString();
        EXPECT_TRUE(r.Out().contains(QStringLiteral("она сохранена как"))) << r.Out().toStdString();
        // Put aside under another name, never deleted; no record is left under a record's name.
        const QDir dir(state.path());
        const auto all = QDir::Files | QDir::System | QDir::Hidden;
        EXPECT_TRUE(dir.entryList({QStringLiteral("adapter-*.json")}, all).isEmpty());
        EXPECT_EQ(dir.entryList({c.file + QStringLiteral(".unusable-*")}, all).size(), 1)
            << dir.entryList(all).join(QLatin1Char(' ')).toStdString();
        // Nothing changed: the adapter, its routes and loopback are as they were.
        EXPECT_EQ(pair->PcAddresses(), moved);
        EXPECT_EQ(LoAddresses(), loBefore);
        EXPECT_EQ(pair->PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
        // Asked again, the record put aside is not taken up.
        const ProcessRun again = Restore(state.path());
        EXPECT_EQ(again.status, 0);
        EXPECT_TRUE(again.Out().contains(QStringLiteral("восстанавливать нечего"))) << again.Out().toStdString();
    }
    EXPECT_TRUE(pair->PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")))
        << pair->PcRoutes().toStdString();
    (void)routesBefore;
}

// Kept records are read with the same suspicion, whether asked for by name or only listed: a kept record
// that is no sound record of its adapter is named, put aside and never acted on.
TEST_F(HostileRecord, UnusableKeptRecordsAreNamedPutAsideAndChangeNothing)
{
    const QString pc = QString::fromLatin1(NetnsPair::PcIf);
    const QString file = QStringLiteral("kept-%1.json").arg(pc);
    const QByteArray whole = Json(SoundRecord());
    QTemporaryDir elsewhere;
    const QString linked = elsewhere.filePath(QStringLiteral("record.json"));
    {
        QFile f(linked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole);
    }
    const auto write = [](const QByteArray& bytes) {
        return [bytes](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
    };
    struct Case
    {
        const char* name;
        std::function<bool(const QString& path)> make;
        QString said;
    };
    const Case cases[] = {
        {"garbage",
         write(QByteArray("\x00\x01"
                          "binary{{{",
                          11)),
         QStringLiteral("не JSON")},
        {"truncated", write(whole.left(whole.size() / 2)), QStringLiteral("не JSON")},
        {"symbolic link", [&](const QString& path) { return QFile::link(linked, path); },
         QStringLiteral("символическая ссылка")},
        {"fifo", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         QStringLiteral("не обычный файл")},
        {"2 MB", write(whole + QByteArray(2 * 1024 * 1024, ' ')), QStringLiteral("больше 262144 байт")},
        {"filed under another name", write(Json(SoundRecord(QStringLiteral("lo")))),
         QStringLiteral("названа сетевая карта lo, а не карта её файла")},
    };
    // Moved first: a record that were used would bring 10.9.8.7 back.
    ASSERT_EQ(NetnsPair::Exec(pair->pcNs, {QStringLiteral("ip"), QStringLiteral("address"), QStringLiteral("add"),
                                           QStringLiteral("192.168.1.2/24"), QStringLiteral("dev"), pc}),
              QString());
    const QString moved = pair->PcAddresses();
    for (const bool named : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (named ? " (named)" : " (listed)"));
            QTemporaryDir state;
            ASSERT_TRUE(c.make(QDir(state.path()).filePath(file)));
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
            QStringList args{QStringLiteral("restore")};
            if (named)
                args << QStringLiteral("--adapter") << pc;
            const ProcessRun r = RunProcess(QStringLiteral("ip"), pair->InPc(KmBin("kmctl"), args), env, {}, 30000);
            EXPECT_EQ(r.status, 1) << r.Out().toStdString() << r.err.toStdString();
            EXPECT_TRUE(r.Out().contains(c.said)) << r.Out().toStdString();
            const QDir dir(state.path());
            const auto all = QDir::Files | QDir::System | QDir::Hidden;
            EXPECT_TRUE(dir.entryList({QStringLiteral("kept-*.json")}, all).isEmpty());
            EXPECT_EQ(dir.entryList({file + QStringLiteral(".unusable-*")}, all).size(), 1)
                << dir.entryList(all).join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(pair->PcAddresses(), moved);
            EXPECT_EQ(pair->PcResolver(), QString::fromLatin1(NetnsPair::ResolverText));
        }
    }
    // A sound kept record of loopback is refused by name and stays where it is; loopback is untouched.
    QTemporaryDir state;
    QJsonObject lo = SoundRecord(QStringLiteral("lo"));
    lo[QStringLiteral("addresses")] = QJsonArray{QJsonObject{{QStringLiteral("cidr"), QStringLiteral("10.1.2.3/8")},
                                                             {QStringLiteral("valid"), QStringLiteral("forever")},
                                                             {QStringLiteral("preferred"), QStringLiteral("forever")}}};
    lo[QStringLiteral("routes")] = QJsonArray{};
    ASSERT_TRUE(write(Json(lo))(QDir(state.path()).filePath(QStringLiteral("kept-lo.json"))));
    const QString loBefore = LoAddresses();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
    const ProcessRun r = RunProcess(
        QStringLiteral("ip"),
        pair->InPc(KmBin("kmctl"), {QStringLiteral("restore"), QStringLiteral("--adapter"), QStringLiteral("lo")}), env,
        {}, 30000);
    EXPECT_EQ(r.status, 1) << r.Out().toStdString();
    EXPECT_TRUE(r.Out().contains(QStringLiteral("lo: настройки, оставленные с"))) << r.Out().toStdString();
    EXPECT_TRUE(r.Out().contains(QStringLiteral("это не проводная сетевая карта, которую меняет эта программа")))
        << r.Out().toStdString();
    EXPECT_EQ(LoAddresses(), loBefore);
    EXPECT_TRUE(QFileInfo::exists(QDir(state.path()).filePath(QStringLiteral("kept-lo.json"))));
}

// A live pid alone is no owner: a record whose start time is missing (or another) belongs to no running
// process, so it is restored instead of being left alone for ever.
TEST_F(HostileRecord, ALivePidWithoutItsStartTimeIsNoOwner)
{
    const QString pc = QString::fromLatin1(NetnsPair::PcIf);
    for (const qint64 start : {qint64(0), qint64(1)}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(NetnsPair::Exec(pair->pcNs, {QStringLiteral("ip"), QStringLiteral("address"), QStringLiteral("flush"),
                                               QStringLiteral("dev"), pc}),
                  QString());
        ASSERT_EQ(NetnsPair::Exec(pair->pcNs, {QStringLiteral("ip"), QStringLiteral("address"), QStringLiteral("add"),
                                               QStringLiteral("192.168.1.2/24"), QStringLiteral("dev"), pc}),
                  QString());
        QTemporaryDir state;
        QJsonObject record = SoundRecord();
        record[QStringLiteral("pid")] = double(::getpid()); // this test: it runs
        record[QStringLiteral("pidStart")] = double(start);
        QFile f(QDir(state.path()).filePath(QStringLiteral("adapter-%1.json").arg(pc)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Json(record));
        f.close();
        const ProcessRun r = Restore(state.path());
        EXPECT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.Out().contains(QStringLiteral("kmlan0: восстановлены настройки, сохранённые")))
            << r.Out().toStdString();
        EXPECT_EQ(pair->PcAddresses(), QStringLiteral("10.9.8.7/24"));
        EXPECT_TRUE(pair->PcRoutes().contains(QStringLiteral("default via 10.9.8.1 dev kmlan0")));
    }
}

// An adapter change adds its routes for its own adapter only, and its restore takes away only what it
// added: another adapter's default route of the same metric (the wizard's, on another cable) stays.
TEST_F(HostileRecord, AChangeLeavesAnotherAdaptersDefaultRouteAlone)
{
    // Here pc is the name of the namespace, not of the adapter as in the tests above.
    const QString pc = pair->pcNs;
    const QStringList steps[] = {
        {QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("kmlan1"), QStringLiteral("type"),
         QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("kmlan1p")},
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("kmlan1"), QStringLiteral("up")},
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("kmlan1p"), QStringLiteral("up")},
        {QStringLiteral("address"), QStringLiteral("add"), QStringLiteral("10.20.30.2/24"), QStringLiteral("dev"),
         QStringLiteral("kmlan1")},
        {QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("via"),
         QStringLiteral("10.20.30.1"), QStringLiteral("dev"), QStringLiteral("kmlan1"), QStringLiteral("metric"),
         QStringLiteral("1")},
    };
    // ip prints nothing when it succeeds, so any text is an error and ends the test at the step
    // that caused it.
    for (const QStringList& step : steps)
        ASSERT_EQ(NetnsPair::Exec(pc, QStringList{QStringLiteral("ip")} + step), QString())
            << step.join(' ').toStdString();
    const QString other = QStringLiteral("default via 10.20.30.1 dev kmlan1 metric 1");
    ASSERT_TRUE(pair->PcRoutes().contains(other));

    QTemporaryDir state;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
    // No terminal answers on the web: the run fails after the change and restores.
    const ProcessRun r = RunProcess(
        QStringLiteral("ip"),
        pair->InPc(KmBin("kmctl"), {QStringLiteral("identify"), QStringLiteral("--adapter"),
                                    QString::fromLatin1(NetnsPair::PcIf), QStringLiteral("--type"),
                                    QStringLiteral("KMB-RG"), QStringLiteral("--time-scale"), QStringLiteral("0.01")}),
        env, {}, 60000);
    // Shows that the adapter really was changed. Without this, a run that failed earlier would
    // pass all the route checks below.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Изменены (KMB-RG)"))) << r.err.toStdString();
    const QString routes = pair->PcRoutes();
    EXPECT_TRUE(routes.contains(other)) << routes.toStdString();
    EXPECT_TRUE(routes.contains(QStringLiteral("default via 10.9.8.1 dev kmlan0"))) << routes.toStdString();
    EXPECT_FALSE(routes.contains(QStringLiteral("192.168.1"))) << routes.toStdString();
    EXPECT_EQ(pair->PcAddresses(), QStringLiteral("10.9.8.7/24"));
}

} // namespace
