// The bench's road on one cable against a cable in memory: every outcome of every step, terminals that
// leave and come back, the end requested at each stage, and the record line each terminal leaves.
#include "FakeBench.h"

#include "core/bench/ProvisionRun.h"

#include <gtest/gtest.h>

namespace {

QJsonObject Outcome(const char* result, const char* error = "")
{
    QJsonObject o{{QStringLiteral("Result"), QString::fromUtf8(result)}};
    if (*error)
        o.insert(QStringLiteral("Error"), QString::fromUtf8(error));
    return o;
}

QString Steps(const ProvisionRecord& r)
{
    QStringList s;
    for (const ProvisionRecord::Step& step : r.steps)
        s << step.name + QLatin1Char('=') + step.outcome;
    return s.join(QLatin1Char(' '));
}

ProvisionRun::Settings Bench(const char* type = "KMA-RG", bool update = true, bool loop = false)
{
    return {QStringLiteral("eth7"), QString::fromLatin1(type), update, loop, QStringLiteral("9.9")};
}

FakeTerminal Terminal(const char* serial, const char* mac = "00:11:22:33:44:55")
{
    FakeTerminal t;
    t.serial = QString::fromLatin1(serial);
    t.mac = QString::fromLatin1(mac);
    return t;
}

// One terminal, each step ending each way it can: the record's steps, outcome and error, and what ran.
TEST(ProvisionRun, EveryOutcomeOfEveryStep)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeTerminal&)> set;
        const char* type;
        const char* outcome;
        const char* steps;
        const char* error; // contained in the record's error
        const char* fwAfter;
        ProvisionRun::End end;
    };
    using E = ProvisionRun::End;
    const Case cases[] = {
        {"written", [](FakeTerminal&) {}, "KMA-RG", "provisioned", "identify=done update=skipped configure=done", "",
         "4.2.10", E::AllProvisioned},
        {"not identified", [](FakeTerminal& t) { t.found = false; t.identifyError = "Ошибка: нет ответа"; }, "KMA-RG",
         "failed", "identify=failed", "нет ответа", "4.2.10", E::SomeFailed},
        {"updated, then written", [](FakeTerminal& t) { t.updateOffered = true; }, "KMA-RG", "provisioned",
         "identify=done update=done configure=done", "", "4.3.0", E::AllProvisioned},
        {"update failed", [](FakeTerminal& t) {
             t.updateOffered = true;
             t.update = {1, Outcome("failed", "the terminal still runs the firmware it had")};
         }, "KMA-RG", "failed", "identify=done update=failed", "still runs", "4.2.10", E::SomeFailed},
        {"update found nothing to do after all", [](FakeTerminal& t) {
             t.updateOffered = true;
             t.update = {3, Outcome("not needed")};
         }, "KMA-RG", "provisioned", "identify=done update=skipped configure=done", "", "4.2.10", E::AllProvisioned},
        {"update verb died", [](FakeTerminal& t) {
             t.updateOffered = true;
             t.update = {-1, {}};
         }, "KMA-RG", "failed", "identify=done update=failed", "did not end normally", "4.2.10", E::SomeFailed},
        {"update said updated but failed", [](FakeTerminal& t) {
             t.updateOffered = true;
             t.update = {1, Outcome("updated")};
         }, "KMA-RG", "failed", "identify=done update=failed", "ended with 1", "4.2.10", E::SomeFailed},
        {"update interrupted in its verb only", [](FakeTerminal& t) {
             t.updateOffered = true;
             t.update = {130, Outcome("failed", "stopped by signal 2")};
         }, "KMA-RG", "interrupted", "identify=done update=failed", "signal 2", "4.2.10", E::Stopped},
        {"a type that is not updated", [](FakeTerminal& t) { t.updateOffered = true; }, "KMB-RG", "provisioned",
         "identify=done update=skipped configure=done", "", "4.2.10", E::AllProvisioned},
        {"nothing to write", [](FakeTerminal& t) { t.configure = {3, Outcome("nothing to write")}; }, "KMA-RG",
         "failed", "identify=done update=skipped configure=failed", "the terminal took no setting", "4.2.10",
         E::SomeFailed},
        {"configure failed", [](FakeTerminal& t) {
             t.configure = {1, Outcome("failed", "Wi-Fi: POST /wifi.sh: HTTP 500")};
         }, "KMA-RG", "failed", "identify=done update=skipped configure=failed", "HTTP 500", "4.2.10", E::SomeFailed},
        {"configure refused the choices", [](FakeTerminal& t) {
             t.configure = {2, QJsonObject{{QStringLiteral("Error"), QStringLiteral("c.ini:3: WifiKey too short")}}};
         }, "KMA-RG", "failed", "identify=done update=skipped configure=failed", "c.ini:3", "4.2.10", E::SomeFailed},
        {"configure handed nothing over", [](FakeTerminal& t) { t.configure = {1, {}}; }, "KMA-RG", "failed",
         "identify=done update=skipped configure=failed", "kmctl configure ended with 1", "4.2.10", E::SomeFailed},
        {"configure said written but died", [](FakeTerminal& t) { t.configure = {-1, Outcome("written")}; },
         "KMA-RG", "failed", "identify=done update=skipped configure=failed", "did not end normally", "4.2.10",
         E::SomeFailed},
        {"configure ended by Ctrl-C before it could take it", [](FakeTerminal& t) { t.configure = {130, {}}; },
         "KMA-RG", "interrupted", "identify=done update=skipped configure=failed", "ended during", "4.2.10",
         E::Stopped},
        {"update ended by SIGTERM before it could take it", [](FakeTerminal& t) {
             t.updateOffered = true;
             t.update = {143, {}};
         }, "KMA-RG", "interrupted", "identify=done update=failed", "ended during the update", "4.2.10", E::Stopped},
        {"configure interrupted in its verb only", [](FakeTerminal& t) {
             t.configure = {130, Outcome("interrupted", "interrupted by signal 2; nothing was sent after it")};
         }, "KMA-RG", "interrupted", "identify=done update=skipped configure=failed", "signal 2", "4.2.10",
         E::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBench bench;
        bench.terminals << Terminal("SN1");
        c.set(bench.terminals[0]);
        ProvisionRun run(Bench(c.type), bench, bench);
        EXPECT_EQ(run.Run(), c.end);
        ASSERT_EQ(bench.lines.size(), 1);
        const ProvisionRecord& r = bench.lines[0];
        EXPECT_EQ(ProvisionRecord::OutcomeName(r.outcome), QString::fromLatin1(c.outcome));
        EXPECT_EQ(Steps(r), QString::fromLatin1(c.steps));
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
        EXPECT_EQ(r.error.isEmpty(), !*c.error) << r.error.toStdString();
        EXPECT_EQ(r.firmwareAfter, QString::fromLatin1(c.fwAfter));
        EXPECT_EQ(r.adapter, QStringLiteral("eth7"));
        EXPECT_EQ(r.type, QString::fromLatin1(c.type));
        EXPECT_EQ(r.version, QStringLiteral("9.9"));
        EXPECT_EQ(r.serial, QStringLiteral("SN1"));
        // A step that failed ends the terminal's road there.
        EXPECT_EQ(bench.log.contains(QStringLiteral("configure")), Steps(r).contains(QStringLiteral("configure")));
    }
}

// The record's view of configure's outcome: its rows, writes and waits go into the line.
TEST(ProvisionRun, TheConfigurationsRowsAndWritesReachTheRecord)
{
    QJsonObject o = Outcome("written");
    o.insert(QStringLiteral("Areas"),
             QJsonObject{{QStringLiteral("Internet"), QJsonObject{{QStringLiteral("Outcome"), QStringLiteral("ok")}}},
                         {QStringLiteral("WiFi"), QJsonObject{{QStringLiteral("Outcome"), QStringLiteral("skipped")},
                                                              {QStringLiteral("Reason"), QStringLiteral("x")}}}});
    o.insert(QStringLiteral("Steps"), QJsonArray{QJsonObject{{QStringLiteral("Area"), QStringLiteral("Internet")}}});
    o.insert(QStringLiteral("ConfigSaved"), true);
    o.insert(QStringLiteral("PausedMs"), 2500);
    ProvisionRecord r;
    r.waitedMs = 100;
    ProvisionRun::TakeConfigure(o, 0, false, r);
    EXPECT_EQ(r.rows, (QJsonObject{{QStringLiteral("Internet"), QStringLiteral("ok")},
                                   {QStringLiteral("WiFi"), QStringLiteral("skipped")}}));
    EXPECT_EQ(r.writes.size(), 1);
    EXPECT_TRUE(r.configSaved);
    EXPECT_EQ(r.waitedMs, 2600);
    EXPECT_EQ(r.outcome, ProvisionRecord::Outcome::Provisioned);
    // Told to end while it wrote: interrupted, whatever the verb said.
    ProvisionRun::TakeConfigure(o, 0, true, r);
    EXPECT_EQ(r.outcome, ProvisionRecord::Outcome::Interrupted);
}

// The end requested at each stage of the road: the terminal in hand is recorded as interrupted (never as
// failed), nothing after the stage runs, and no line is written for a terminal that never came.
TEST(ProvisionRun, AnEndRequestedAtEachStage)
{
    struct Case
    {
        Stage stage;
        int terminal;
        const char* log;
    };
    const Case cases[] = {
        {Stage::Arrival, 0, ""},
        {Stage::Identify, 0, "arrival identify SN1 line interrupted"},
        {Stage::Update, 0, "arrival identify SN1 update line interrupted"},
        {Stage::Configure, 0, "arrival identify SN1 update configure line interrupted"},
        {Stage::Departure, 0, "arrival identify SN1 update configure line provisioned departure"},
        {Stage::Arrival, 1, "arrival identify SN1 update configure line provisioned departure"},
        {Stage::Identify, 1,
         "arrival identify SN1 update configure line provisioned departure arrival identify SN2 line interrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        FakeBench bench;
        bench.terminals << Terminal("SN1", "aa:aa:aa:aa:aa:01") << Terminal("SN2", "aa:aa:aa:aa:aa:02");
        for (FakeTerminal& t : bench.terminals)
            t.updateOffered = true;
        bench.stopAt = c.stage;
        bench.stopAtTerminal = c.terminal;
        ProvisionRun run(Bench("KMA-RG", true, true), bench, bench);
        EXPECT_EQ(run.Run(), ProvisionRun::End::Stopped);
        EXPECT_EQ(bench.log.join(QLatin1Char(' ')), QString::fromLatin1(c.log));
        for (const ProvisionRecord& r : bench.lines)
            EXPECT_NE(r.outcome, ProvisionRecord::Outcome::Failed) << Steps(r).toStdString();
    }
}

// --loop: a terminal back after its reboot (serial and MAC alike) is looked at, recorded as skipped and
// not provisioned again; a box with the same serial but another MAC, or the same MAC but another serial,
// is a terminal of its own; one that left before it could be identified fails and the loop goes on.
TEST(ProvisionRun, LoopTellsTheSameTerminalBySerialAndMac)
{
    FakeBench bench;
    FakeTerminal gone = Terminal("", "");
    gone.found = false;
    gone.identifyError = QStringLiteral("нет ответа");
    bench.terminals << Terminal("SN1", "aa:aa:aa:aa:aa:01")  // provisioned
                    << Terminal("SN1", "AA:AA:AA:AA:AA:01")  // back after its reboot
                    << Terminal("SN1", "aa:aa:aa:aa:aa:02")  // the serial of the one before, another MAC
                    << Terminal("SN3", "aa:aa:aa:aa:aa:02")  // the MAC of the one before, another serial
                    << gone                                  // left the cable while it was looked at
                    << Terminal("", "")                       // shows neither: never the same
                    << Terminal("", "");
    ProvisionRun run(Bench("KMB-RG", false, true), bench, bench);
    EXPECT_EQ(run.Run(), ProvisionRun::End::SomeFailed);
    QStringList outcomes;
    for (const ProvisionRecord& r : bench.lines)
        outcomes << r.serial + QLatin1Char('/') + r.mac + QLatin1Char('=') + ProvisionRecord::OutcomeName(r.outcome);
    EXPECT_EQ(outcomes, (QStringList{
                            QStringLiteral("SN1/aa:aa:aa:aa:aa:01=provisioned"),
                            QStringLiteral("SN1/AA:AA:AA:AA:AA:01=skipped"),
                            QStringLiteral("SN1/aa:aa:aa:aa:aa:02=provisioned"),
                            QStringLiteral("SN3/aa:aa:aa:aa:aa:02=provisioned"),
                            QStringLiteral("/=failed"),
                            QStringLiteral("/=provisioned"),
                            QStringLiteral("/=provisioned"),
                        }));
    EXPECT_EQ(bench.log.count(QStringLiteral("configure")), 5);
    EXPECT_EQ(bench.log.count(QStringLiteral("same")), 1);
    EXPECT_EQ(Steps(bench.lines[1]), QStringLiteral("identify=done"));
    EXPECT_TRUE(bench.lines[1].error.contains(QStringLiteral("provisioned last")));
}

// Only the failed ones make the run fail: a skipped terminal does not.
TEST(ProvisionRun, ASkippedTerminalIsNoFailure)
{
    FakeBench bench;
    bench.terminals << Terminal("SN1") << Terminal("SN1");
    ProvisionRun run(Bench("KMB-RG", false, true), bench, bench);
    EXPECT_EQ(run.Run(), ProvisionRun::End::AllProvisioned);
    ASSERT_EQ(bench.lines.size(), 2);
    EXPECT_EQ(bench.lines[1].outcome, ProvisionRecord::Outcome::Skipped);
}

// The terminal provisioned last, looked at again while the run ends: no second line for it.
TEST(ProvisionRun, TheSameTerminalWhileTheRunEndsLeavesNoLine)
{
    FakeBench bench;
    bench.terminals << Terminal("SN1") << Terminal("SN1");
    bench.stopAt = Stage::Identify;
    bench.stopAtTerminal = 1;
    ProvisionRun run(Bench("KMB-RG", false, true), bench, bench);
    EXPECT_EQ(run.Run(), ProvisionRun::End::Stopped);
    ASSERT_EQ(bench.lines.size(), 1);
    EXPECT_EQ(bench.lines[0].outcome, ProvisionRecord::Outcome::Provisioned);
}

// Without --loop one terminal is done and the road ends; a line that could not be kept fails the run.
TEST(ProvisionRun, OneTerminalWithoutLoopAndALostLine)
{
    FakeBench bench;
    bench.terminals << Terminal("SN1") << Terminal("SN2");
    bench.recordFails = true;
    ProvisionRun run(Bench("KMB-RG", false, false), bench, bench);
    EXPECT_EQ(run.Run(), ProvisionRun::End::SomeFailed);
    EXPECT_EQ(bench.log.join(QLatin1Char(' ')), QStringLiteral("arrival identify SN1 configure line provisioned"));
}

// The record's times come from the road's clock: started before identification, ended at the line.
TEST(ProvisionRun, TheRecordsTimes)
{
    FakeBench bench;
    bench.terminals << Terminal("SN1");
    ProvisionRun run(Bench("KMB-RG", false, false), bench, bench);
    QDateTime t = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    run.now = [&t] { return t = t.addSecs(60); };
    run.Run();
    ASSERT_EQ(bench.lines.size(), 1);
    EXPECT_EQ(bench.lines[0].started.secsTo(bench.lines[0].ended), 60);
}

} // namespace
