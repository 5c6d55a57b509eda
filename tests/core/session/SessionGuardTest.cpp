#include "core/session/Session.h"
#include "core/session/SessionGuard.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Records what the guard asks of its front end, in order.
class RecordingHost : public GuardHost
{
public:
    QStringList events;
    // Runs in the middle of a restore, to let a signal arrive at that moment.
    std::function<void()> duringRestore;
    void CloseStarted() override { events << QStringLiteral("close"); }
    void DisconnectWebClient() override { events << QStringLiteral("disconnect"); }
    void RestoreAdapter(const std::shared_ptr<SIfcInfo>& saved) override
    {
        events << QStringLiteral("restore ") + (saved ? saved->AdapterName : QStringLiteral("-"));
        // The function is taken out before it is called, so a second restore would be recorded but
        // would not send the signal again.
        if (duringRestore)
            std::exchange(duringRestore, nullptr)();
    }
    void EndProgram(int signalNumber) override { events << QStringLiteral("end %1").arg(signalNumber); }
    // While this is off, a call to keep the adapter leaves no trace in the list, so only a test
    // that sets it can tell whether one was made.
    bool recordKeep = false;
    void KeepAdapterChange(const std::shared_ptr<SIfcInfo>&) override
    {
        if (recordKeep)
            events << QStringLiteral("keep");
    }
};

struct GuardRig
{
    Session session;
    RecordingHost host;
    // Declared after the session and the host because it is built from both, and members are built
    // in the order of their declaration.
    SessionGuard guard{session, host};

    GuardRig()
    {
        session.AdapterList = std::make_unique<AdapterListType>();
        for (const char* name : {"eth0", "eth1"}) {
            auto a = std::make_shared<SIfcInfo>();
            a->AdapterName = QString::fromLatin1(name);
            // The second adapter is the selected one, so "restore eth1" cannot come from simply
            // taking the first in the list.
            a->Selected = a->AdapterName == QStringLiteral("eth1");
            session.AdapterList->append(a);
            if (a->Selected)
                session.SavedAdapter = a;
        }
    }

    // A change that marks the adapter changed, lets `during` happen in its wait, and records how it ended.
    bool Change(const std::function<void()>& during)
    {
        // The first function is the change itself and the second is what the guard calls to stop
        // it. The change only learns of a stop through the flag, which it reads once its wait is
        // over.
        return guard.RunChange(
            [&] {
                // Set before the wait, so that a close or a signal arriving during it finds
                // something to restore.
                session.AdapterChanged = true;
                host.events << QStringLiteral("change");
                during();
                host.events << (stopped ? QStringLiteral("change stopped") : QStringLiteral("change done"));
                return !stopped;
            },
            [&] { stopped = true; });
    }
    // Not reset between changes, so a rig is good for one change.
    bool stopped = false;
};

} // namespace

TEST(SessionGuard, CloseAndEndRestoreOnceAndOnlyWhenTheyMay)
{
    struct Row
    {
        const char* name;
        bool configSaved;
        std::function<void(GuardRig&)> act;
        QStringList events;
        int endSignal;
    };
    // A close during a change runs close and disconnect at once and holds back only the restore
    // until the change has ended, since both touch the adapter. A signal during a change just
    // stops it, and the whole sequence follows afterwards. The end request comes last in each case
    // that has a signal.
    const Row rows[] = {
        {"close after the change", false,
         [](GuardRig& r) {
             // Two closes must give one sequence; a second restore would show in the list.
             r.Change([] {});
             r.guard.Close();
             r.guard.Close();
         },
         {"change", "change done", "close", "disconnect", "restore eth1"}, 0},
        {"close inside the change waits for it", false,
         [](GuardRig& r) { r.Change([&r] { r.guard.Close(); }); },
         {"change", "close", "disconnect", "change stopped", "restore eth1"}, 0},
        {"signal inside the change ends after it", false,
         [](GuardRig& r) { r.Change([&r] { r.guard.RequestEnd(15); }); },
         {"change", "change stopped", "close", "disconnect", "restore eth1", "end 15"}, 15},
        {"signal after the change restores at once", false,
         [](GuardRig& r) {
             r.Change([] {});
             r.guard.RequestEnd(2);
         },
         {"change", "change done", "close", "disconnect", "restore eth1", "end 2"}, 2},
        {"a written configuration keeps the adapter", true,
         [](GuardRig& r) {
             r.Change([] {});
             r.guard.RequestEnd(15);
         },
         {"change", "change done", "close", "disconnect", "end 15"}, 15},
        {"signal during the restore ends without a second one", false,
         [](GuardRig& r) {
             r.Change([] {});
             // The signal finds the close already running, so the guard only notes it and ends the
             // program when the restore is done, without starting the sequence again.
             r.host.duringRestore = [&r] { r.guard.RequestEnd(1); };
             r.guard.Close();
         },
         {"change", "change done", "close", "disconnect", "restore eth1", "end 1"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuardRig rig;
        // Has to be set before the action, because the close inside it reads the flag to choose
        // between restoring and leaving the adapter.
        rig.session.ConfigSaved = row.configSaved;
        row.act(rig);
        EXPECT_EQ(rig.host.events, row.events) << rig.host.events.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(rig.guard.EndSignal(), row.endSignal);
        EXPECT_TRUE(rig.guard.Closed());
        // The list is released in all the rows, also where the adapter keeps its new settings.
        EXPECT_FALSE(rig.session.AdapterList);
        EXPECT_FALSE(rig.guard.Changing());
    }
}

// The display gone: nothing under way will ever return, so the restore runs at once, also from inside the
// change, and a restore that was cut short runs again; the program is not asked to end (its caller ends it).
TEST(SessionGuard, AbandonedEndRestoresAtOnceWhateverWasUnderWay)
{
    struct Row
    {
        const char* name;
        bool configSaved;
        std::function<void(GuardRig&)> act;
        QStringList events;
    };
    const Row rows[] = {
        {"inside the change, which is not waited for", false,
         [](GuardRig& r) { r.Change([&r] { r.guard.EndAbandoned(1); }); },
         {"change", "close", "disconnect", "restore eth1", "change done"}},
        {"after the change", false,
         [](GuardRig& r) {
             r.Change([] {});
             r.guard.EndAbandoned(1);
         },
         {"change", "change done", "close", "disconnect", "restore eth1"}},
        {"inside the close's restore: it runs again", false,
         [](GuardRig& r) {
             r.Change([] {});
             r.host.duringRestore = [&r] { r.guard.EndAbandoned(1); };
             r.guard.Close();
         },
         {"change", "change done", "close", "disconnect", "restore eth1", "restore eth1"}},
        {"a close that waited for the change restores now", false,
         [](GuardRig& r) {
             r.Change([&r] {
                 r.guard.Close();
                 r.guard.EndAbandoned(1);
             });
         },
         {"change", "close", "disconnect", "restore eth1", "change stopped"}},
        {"a signal that waited for the change restores now", false,
         [](GuardRig& r) {
             r.Change([&r] {
                 r.guard.RequestEnd(15);
                 r.guard.EndAbandoned(1);
             });
         },
         {"change", "close", "disconnect", "restore eth1", "change stopped"}},
        {"after a finished close: nothing again", false,
         [](GuardRig& r) {
             r.Change([] {});
             r.guard.Close();
             r.guard.EndAbandoned(1);
         },
         {"change", "change done", "close", "disconnect", "restore eth1"}},
        {"a written configuration keeps the adapter", true,
         [](GuardRig& r) { r.Change([&r] { r.guard.EndAbandoned(1); }); },
         {"change", "close", "disconnect", "change done"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuardRig rig;
        rig.session.ConfigSaved = row.configSaved;
        row.act(rig);
        EXPECT_EQ(rig.host.events, row.events) << rig.host.events.join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(rig.host.events.join(QLatin1Char(' ')).contains(QStringLiteral("end ")));
        EXPECT_TRUE(rig.guard.Closed());
        EXPECT_FALSE(rig.guard.Changing());
    }
}

TEST(SessionGuard, AChangeThatThrowsLeavesTheGuardReady)
{
    GuardRig rig;
    // The exception must reach the caller, and the mark of a running change must still be cleared.
    // If it stayed, the close below would go on waiting for that change and never restore.
    EXPECT_THROW(rig.guard.RunChange([]() -> bool { throw std::runtime_error("broken"); }, [] {}), std::runtime_error);
    EXPECT_FALSE(rig.guard.Changing());
    // Set by hand, because the change threw before it could mark anything.
    rig.session.AdapterChanged = true;
    rig.guard.Close();
    EXPECT_EQ(rig.host.events, (QStringList{QStringLiteral("close"), QStringLiteral("disconnect"),
                                            QStringLiteral("restore eth1")}));
}

// A long operation that works by events (the update) is told to stop before the close sequence runs,
// by the close box and by a termination signal alike; one that has ended is not.
TEST(SessionGuard, RunningOperationStopsBeforeTheCloseSequence)
{
    for (const bool bySignal : {false, true}) {
        GuardRig rig;
        rig.session.AdapterChanged = true;
        rig.guard.BeginOperation([&] { rig.host.events << QStringLiteral("stop update"); });
        EXPECT_TRUE(rig.guard.OperationRunning());
        if (bySignal)
            rig.guard.RequestEnd(15);
        else
            rig.guard.Close();
        // Stops here on a short list, since first() must not be called on an empty one.
        ASSERT_GE(rig.host.events.size(), 2);
        EXPECT_EQ(rig.host.events.first(), QStringLiteral("stop update"));
        // The stop is asked for once, though the guard passes through several steps after it.
        EXPECT_EQ(rig.host.events.count(QStringLiteral("stop update")), 1);
        EXPECT_TRUE(rig.host.events.contains(QStringLiteral("restore eth1")));
        EXPECT_FALSE(rig.guard.OperationRunning());
    }
    GuardRig ended;
    ended.guard.BeginOperation([&] { ended.host.events << QStringLiteral("stop update"); });
    // An ended operation gives up its stop function, so the close has nothing left to call.
    ended.guard.EndOperation();
    ended.guard.Close();
    EXPECT_FALSE(ended.host.events.contains(QStringLiteral("stop update")));
}

// The next terminal of a batch ends this one as a close would (restore, or keep after a written
// configuration) but the program goes on: the guard stays open, and a later close restores only what the
// next terminal changes.
TEST(SessionGuard, NextTerminalEndsTheTerminalAsTheCloseWouldAndGoesOn)
{
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "configuration written" : "nothing written");
        GuardRig rig;
        rig.host.recordKeep = true;
        rig.session.AdapterChanged = true;
        rig.session.ConfigSaved = saved;
        // These values belong to the terminal being finished. Each is moved off its default so
        // that the checks below can tell a reset from a value that was never touched.
        rig.session.EnsureDevice().PppoeLogin = QStringLiteral("abonent");
        rig.session.KmbFwMajor = 3;
        rig.session.NavLinks[Pages::PortRoles].Next = {true, Pages::Summary};
        ASSERT_TRUE(rig.guard.NextTerminal());
        // There is no "close" entry, because the windows and the program stay open; only the
        // connection and the adapter are dealt with.
        EXPECT_EQ(rig.host.events, QStringList({QStringLiteral("disconnect"),
                                                saved ? QStringLiteral("keep") : QStringLiteral("restore eth1")}));
        EXPECT_FALSE(rig.session.AdapterChanged);
        EXPECT_FALSE(rig.session.ConfigSaved);
        EXPECT_FALSE(rig.session.Device);
        EXPECT_FALSE(rig.session.SavedAdapter);
        EXPECT_FALSE(rig.session.AdapterList);
        EXPECT_EQ(rig.session.KmbFwMajor, 0);
        EXPECT_FALSE(rig.session.Closing);
        // The links return to those of configuration mode and not to the bare defaults, so the
        // next terminal can start there. The rewritten link of PortRoles is gone.
        NavTable expected = DefaultNavTable();
        ApplyConfigModeLinks(expected);
        EXPECT_EQ(rig.session.NavLinks, expected);
        EXPECT_FALSE(rig.guard.CloseRunning() || rig.guard.Closed());

        // The next terminal's run changes nothing: the close has nothing left to restore.
        rig.host.events.clear();
        rig.guard.Close();
        // AdapterChanged was cleared with the first terminal, so this close gives no restore,
        // whichever way that terminal ended.
        EXPECT_EQ(rig.host.events, QStringList({QStringLiteral("close"), QStringLiteral("disconnect")}));
    }
}

TEST(SessionGuard, NextTerminalIsRefusedWhileWorkRunsOrOnceClosing)
{
    GuardRig rig;
    rig.session.AdapterChanged = true;
    // Starts as true, so the false checked below can only have come from the refused call.
    bool during = true;
    rig.Change([&] { during = rig.guard.NextTerminal(); });
    EXPECT_FALSE(during);
    EXPECT_TRUE(rig.session.SavedAdapter); // nothing was released under the change

    // An operation that works by events blocks the next terminal just as a change does, until
    // EndOperation is called.
    rig.guard.BeginOperation([] {});
    EXPECT_FALSE(rig.guard.NextTerminal());
    rig.guard.EndOperation();

    rig.guard.Close();
    rig.host.events.clear();
    // Once closed, the guard does not start again, and the refused call asks nothing of the host.
    EXPECT_FALSE(rig.guard.NextTerminal());
    EXPECT_TRUE(rig.host.events.isEmpty());
}

// The user has the kept change of this terminal put back before its end: once, only while nothing else
// holds the adapter, and whatever the restore meets (a close, a signal, the display going) the adapter is
// neither restored twice nor left changed without a record of the way back.
TEST(SessionGuard, KeptChangePutBackOnRequestLeavesTheEndNothingToDo)
{
    using KR = SessionGuard::KeptRestore;
    struct Row
    {
        const char* name;
        bool configSaved;
        bool restoreOk;
        std::function<void(GuardRig&)> during; // what comes while the restore's commands run
        std::function<KR(GuardRig&, const std::function<KR()>&)> around; // how the request is made
        KR result;
        QStringList events; // the request's, then a close's
        bool keptAfter;     // the session still keeps the change
    };
    const auto plain = [](GuardRig&, const std::function<KR()>& request) { return request(); };
    const Row rows[] = {
        {"put back", true, true, {}, plain, KR::Restored, {"put back eth1", "close", "disconnect"}, false},
        {"the restore fails: still kept", true, false, {}, plain, KR::Failed,
         {"put back eth1", "close", "disconnect", "keep"}, true},
        {"nothing written: nothing kept to offer", false, true, {}, plain, KR::None,
         {"close", "disconnect", "restore eth1"}, false},
        {"a close meanwhile finds nothing to do", true, true, [](GuardRig& r) { r.guard.Close(); }, plain,
         KR::Restored, {"put back eth1", "close", "disconnect"}, false},
        {"a close meanwhile, then the restore fails: kept as the close would", true, false,
         [](GuardRig& r) { r.guard.Close(); }, plain, KR::Failed, {"put back eth1", "close", "disconnect", "keep"},
         false},
        {"a signal meanwhile ends the program once", true, true, [](GuardRig& r) { r.guard.RequestEnd(15); }, plain,
         KR::Restored, {"put back eth1", "close", "disconnect", "end 15"}, false},
        {"the display goes meanwhile: the cut restore runs again", true, true,
         [](GuardRig& r) { r.guard.EndAbandoned(1); }, plain, KR::Restored,
         {"put back eth1", "close", "disconnect", "restore eth1"}, false},
        {"asked again meanwhile: refused", true, true,
         [](GuardRig& r) {
             EXPECT_EQ(r.guard.RestoreKeptChange([&r](const std::shared_ptr<SIfcInfo>&) {
                 r.host.events << QStringLiteral("second");
                 return true;
             }),
                       KR::None);
         },
         plain, KR::Restored, {"put back eth1", "close", "disconnect"}, false},
        {"refused inside the change", true, true, {},
         [](GuardRig& r, const std::function<KR()>& request) {
             KR inside = KR::None;
             r.Change([&] { inside = request(); });
             r.host.events.removeAll(QStringLiteral("change"));
             r.host.events.removeAll(QStringLiteral("change done"));
             return inside;
         },
         KR::Refused, {"close", "disconnect", "keep"}, true},
        {"refused while an operation runs", true, true, {},
         [](GuardRig& r, const std::function<KR()>& request) {
             r.guard.BeginOperation([] {});
             const KR result = request();
             r.guard.EndOperation();
             return result;
         },
         KR::Refused, {"close", "disconnect", "keep"}, true},
        {"refused once closed", true, true, {},
         [](GuardRig& r, const std::function<KR()>& request) {
             r.session.AdapterChanged = true;
             r.guard.Close();
             r.session.AdapterChanged = true; // a stale flag after the end must not start a restore
             r.session.SavedAdapter = std::make_shared<SIfcInfo>();
             r.session.SavedAdapter->AdapterName = QStringLiteral("eth1");
             return request();
         },
         KR::Refused, {"close", "disconnect", "keep"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuardRig rig;
        rig.host.recordKeep = true;
        rig.session.AdapterChanged = true;
        rig.session.ConfigSaved = row.configSaved;
        const auto saved = rig.session.SavedAdapter;
        const KR result = row.around(rig, [&] {
            return rig.guard.RestoreKeptChange([&](const std::shared_ptr<SIfcInfo>& adapter) {
                rig.host.events << QStringLiteral("put back ") + adapter->AdapterName;
                if (row.during)
                    row.during(rig);
                return row.restoreOk;
            });
        });
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(rig.guard.KeepsChange(), row.keptAfter);
        EXPECT_EQ(bool(rig.session.RestoredAdapter), result == KR::Restored);
        if (result == KR::Restored) {
            EXPECT_EQ(rig.session.RestoredAdapter, saved);
            EXPECT_FALSE(rig.session.AdapterChanged);
        }
        rig.guard.Close();
        EXPECT_EQ(rig.host.events, row.events) << rig.host.events.join(QStringLiteral(", ")).toStdString();
    }
}

// What the farewell page says came back belongs to the terminal before: the next one starts without it.
TEST(SessionGuard, TheNextTerminalForgetsTheSettingsPutBackForTheOneBefore)
{
    GuardRig rig;
    rig.session.AdapterChanged = true;
    rig.session.ConfigSaved = true;
    ASSERT_EQ(rig.guard.RestoreKeptChange([](const std::shared_ptr<SIfcInfo>&) { return true; }),
              SessionGuard::KeptRestore::Restored);
    ASSERT_TRUE(rig.guard.NextTerminal());
    EXPECT_FALSE(rig.session.RestoredAdapter);
    EXPECT_EQ(rig.host.events, QStringList{QStringLiteral("disconnect")});
}
