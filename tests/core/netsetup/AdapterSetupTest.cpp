#include "core/netsetup/AdapterSetup.h"
#include "FakeEcho.h"
#include "ManualClock.h"
#include "RecordingDialogs.h"
#include "RestoringCloseHost.h"
#include "core/netsetup/AdapterChangePlan.h"
#include "core/netsetup/AdapterListLogic.h"
#include "core/netsetup/PingCounter.h"
#include "core/session/CloseSequence.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

#include <QMap>
#include <algorithm>
#include <deque>
#include <functional>

namespace {

using Result = AdapterConfigurator::Result;

// Notes each command as a line of text in the order received, so a test can compare the whole
// sequence, and answers with scripted results. The two methods that return command text leave no
// line, and neither does the permission question.
class FakeConfigurator : public AdapterConfigurator
{
public:
    QStringList calls;
    std::deque<Result> results; // one per call; Ok when empty

    // A result is used up by each command, whichever it is. With {Failed, Ok} the address command
    // fails, the DNS command succeeds, and later ones get Ok because the queue is empty.
    Result Next()
    {
        if (results.empty())
            return Result::Ok;
        const Result r = results.front();
        results.pop_front();
        return r;
    }
    Result SetAddress(const SIfcInfo& a, const QString& ip, const QString& mask, const QString& gw) override
    {
        calls << QStringLiteral("address %1 %2 %3 %4").arg(a.AdapterName, ip, mask, gw);
        return Next();
    }
    Result SetDns(const SIfcInfo& a, const QString& dns) override
    {
        calls << QStringLiteral("dns %1 %2").arg(a.AdapterName, dns);
        return Next();
    }
    Result RestoreAddress(const SIfcInfo& a) override
    {
        calls << QStringLiteral("restore address %1 %2 dhcp=%3").arg(a.AdapterName, a.IpAddress).arg(a.DhcpEnabled);
        return Next();
    }
    Result RestoreDns(const SIfcInfo& a) override
    {
        calls << QStringLiteral("restore dns %1 %2").arg(a.AdapterName, a.Dns);
        return Next();
    }
    QString DnsCommandText(const SIfcInfo&, const QString&) override { return QStringLiteral("dns"); }
    QString RestoreDnsCommandText(const SIfcInfo&) override { return QStringLiteral("dns"); }
    QString missing; // what MissingPermission answers
    QString MissingPermission(const SIfcInfo&) override { return missing; }
};

// Holds only the latest value of what was shown. Both texts start as the waiting text, and both
// buttons as visible, so an assertion that a button is hidden or a text has changed proves that a
// call was made.
class RecordingView : public AdapterSetupView
{
public:
    QString title, main = AdapterSetup::Waiting(), dns = AdapterSetup::Waiting();
    bool next = true, back = true;
    void SetTitle(const QString& t) override { title = t; }
    void SetMainRes(const QString& t) override { main = t; }
    void SetDnsRes(const QString& t) override { dns = t; }
    void ShowNext(bool v) override { next = v; }
    void ShowBack(bool v) override { back = v; }
};

// The order of the members matters: they are built from top to bottom, echo needs the clock, and
// setup is handed five of the objects above it. The adapter is shared with the session's list, so
// a test that edits it edits the listed record.
struct AdapterSetupFixture : ::testing::Test
{
    Session session;
    FakeConfigurator config;
    ManualClock clock;
    FakeEcho echo{clock};
    RecordingDialogs dialogs;
    RecordingView view;
    AdapterSetup setup{config, echo, clock, dialogs, view};
    std::shared_ptr<SIfcInfo> adapter = std::make_shared<SIfcInfo>();

    // A session of its own, at the fixture's terminal and with the fixture's adapter as the only one listed.
    void StartLike(Session& s) const
    {
        s.DevType = session.DevType;
        s.DevAddr = session.DevAddr;
        s.my_ip_addr = session.my_ip_addr;
        s.my_mask = session.my_mask;
        s.my_dns = session.my_dns;
        s.AdapterList = std::make_unique<AdapterListType>();
        s.AdapterList->append(std::make_shared<SIfcInfo>(*adapter));
    }

    AdapterSetupFixture()
    {
        session.DevType = QStringLiteral("KMB-RG");
        session.DevAddr = QStringLiteral("192.168.1.1");
        session.my_ip_addr = QStringLiteral("192.168.1.2");
        session.my_mask = QStringLiteral("255.255.255.0");
        session.my_dns = QStringLiteral("192.168.1.1");
        adapter->AdapterName = QStringLiteral("eth0");
        adapter->IpAddress = QStringLiteral("10.0.0.5");
        adapter->IpMask = QStringLiteral("255.255.255.0");
        adapter->Gateway = QStringLiteral("10.0.0.1");
        adapter->Dns = QStringLiteral("10.0.0.53");
        adapter->Selected = true;
        session.AdapterList = std::make_unique<AdapterListType>();
        auto other = std::make_shared<SIfcInfo>();
        other->AdapterName = QStringLiteral("eth1");
        // The chosen adapter comes second, behind an unselected one, so code that simply took the
        // first entry would fail. Its address and gateway both differ from the session's, which
        // makes a full change the normal case.
        session.AdapterList->append(other);
        session.AdapterList->append(adapter);
    }
};

TEST(AdapterChangePlan, WhatToChange)
{
    Session s;
    s.DevAddr = QStringLiteral("192.168.1.1");
    s.my_ip_addr = QStringLiteral("192.168.1.2");
    s.my_mask = QStringLiteral("255.255.255.0");
    s.my_dns = QStringLiteral("192.168.1.1");
    struct Case
    {
        const char *ip, *mask, *gw, *dns;
        int differences;
        bool setAddress, setDns;
    };
    const Case cases[] = {
        {"192.168.1.2", "255.255.255.0", "192.168.1.1", "192.168.1.1", 0, false, false},
        {"192.168.1.2", "255.255.255.0", "192.168.1.1", "8.8.8.8", 0, false, true},    // only DNS
        {"192.168.1.3", "255.255.255.0", "192.168.1.1", "192.168.1.1", 1, true, true}, // DNS goes with it
        {"10.0.0.5", "255.0.0.0", "", "", 3, true, true},
        {"192.168.1.2", "255.255.0.0", "192.168.1.1", "192.168.1.1", 1, true, true},
    };
    for (const auto& c : cases) {
        SIfcInfo a;
        a.IpAddress = QString::fromLatin1(c.ip);
        a.IpMask = QString::fromLatin1(c.mask);
        a.Gateway = QString::fromLatin1(c.gw);
        a.Dns = QString::fromLatin1(c.dns);
        const auto plan = AdapterChangePlan::For(a, s);
        EXPECT_EQ(plan.differences, c.differences) << c.ip << " " << c.dns;
        EXPECT_EQ(plan.setAddress, c.setAddress) << c.ip << " " << c.dns;
        EXPECT_EQ(plan.setDns, c.setDns) << c.ip << " " << c.dns;
    }
}

TEST(PingCounter, FiveAnswersOrFiveMissesCarriedOver)
{
    qint32 replies = 9, misses = 0;
    // The counter works on the caller's two numbers by reference; Start clears the replies but
    // leaves the misses, which is how they carry over from one check to the next.
    PingCounter counter(replies, misses);
    counter.Start();
    EXPECT_EQ(replies, 0);
    // True means that another ping is wanted. Starting from the one already sent, four answers of
    // true bring the count to 5, and the fifth reply returns false.
    int sent = 1;
    while (counter.OnReply())
        ++sent;
    EXPECT_EQ(sent, 5);
    EXPECT_TRUE(counter.Answered());

    // Two misses in one check, then the next check ends after three more.
    counter.Start();
    EXPECT_TRUE(counter.OnMiss());
    EXPECT_TRUE(counter.OnMiss());
    EXPECT_TRUE(counter.OnReply());
    // One reply is enough to count as answered, and it does not clear the two misses before it.
    EXPECT_TRUE(counter.Answered());
    counter.Start();
    EXPECT_TRUE(counter.OnMiss());
    EXPECT_TRUE(counter.OnMiss());
    // 2 + 3 = 5 misses end the check here, and the count goes back to 0 for the next one.
    EXPECT_FALSE(counter.OnMiss());
    EXPECT_EQ(misses, 0);
    EXPECT_FALSE(counter.Answered());
}

TEST_F(AdapterSetupFixture, ChangeSetsAddressAndDnsThenAnswers)
{
    EXPECT_TRUE(setup.SetAdapterInfo(session));
    EXPECT_EQ(config.calls, (QStringList{QStringLiteral("address eth0 192.168.1.2 255.255.255.0 192.168.1.1"),
                                         QStringLiteral("dns eth0 192.168.1.1")}));
    EXPECT_TRUE(session.AdapterChanged);
    EXPECT_EQ(echo.sent, 5);
    EXPECT_EQ(session.PingReplies, 5);
    EXPECT_EQ(clock.TotalSlept(), 6000); // the settle wait
    EXPECT_EQ(view.main, QStringLiteral("Изменены (KMB-RG)"));
    EXPECT_EQ(view.dns, QStringLiteral("Изменены (KMB-RG)"));
    EXPECT_TRUE(view.next);
    EXPECT_TRUE(view.back);
    EXPECT_EQ(setup.SelectedAdapter(), adapter);
}

TEST_F(AdapterSetupFixture, NothingToChangeRunsNoCommand)
{
    // The compared values already fit, so the plan is empty: no command runs and the session is
    // not marked, which leaves nothing for the close to restore. The text shown is the same as
    // after a real change.
    adapter->IpAddress = session.my_ip_addr;
    adapter->IpMask = session.my_mask;
    adapter->Gateway = session.DevAddr;
    adapter->Dns = session.my_dns;
    EXPECT_TRUE(setup.SetAdapterInfo(session));
    EXPECT_TRUE(config.calls.isEmpty());
    EXPECT_FALSE(session.AdapterChanged);
    EXPECT_EQ(view.main, QStringLiteral("Изменены (KMB-RG)"));
}

// A simulated terminal on loopback: no adapter is ever moved into 127.0.0.0/8, whatever was chosen.
TEST_F(AdapterSetupFixture, LoopbackTerminalMovesNoAdapterAndLeadsOn)
{
    const struct
    {
        const char* terminal;
        const char* pc;
    } cases[] = {{"127.0.0.11", "127.0.0.1"}, {"127.0.0.1", "127.0.0.2"}, {"192.168.1.1", "127.0.0.12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terminal);
        session.DevAddr = QString::fromLatin1(c.terminal);
        session.my_ip_addr = QString::fromLatin1(c.pc);
        session.my_dns = session.DevAddr;
        view.next = view.back = false;
        EXPECT_TRUE(setup.SetAdapterInfo(session));
        EXPECT_TRUE(config.calls.isEmpty()) << config.calls.join(QLatin1Char(';')).toStdString();
        EXPECT_FALSE(session.AdapterChanged);
        EXPECT_EQ(echo.sent, 0);
        EXPECT_EQ(view.main, AdapterSetup::LoopbackText());
        EXPECT_TRUE(view.next);
        EXPECT_TRUE(view.back);
    }
}

TEST_F(AdapterSetupFixture, OnlyTheDnsDiffers)
{
    adapter->IpAddress = session.my_ip_addr;
    adapter->IpMask = session.my_mask;
    adapter->Gateway = session.DevAddr;
    // The plan counts no difference in address, mask or gateway, so the address command is left
    // out; the DNS change alone is enough to mark the session for a restore.
    setup.SetAdapterInfo(session);
    EXPECT_EQ(config.calls, QStringList{QStringLiteral("dns eth0 192.168.1.1")});
    EXPECT_TRUE(session.AdapterChanged);
}

TEST_F(AdapterSetupFixture, AFailedCommandIsNotReportedAsDone)
{
    // The address command takes Failed and the DNS command Ok. The run still returns true because
    // the terminal answers; the failed step is reported by its text alone.
    config.results = {Result::Failed, Result::Ok};
    EXPECT_TRUE(setup.SetAdapterInfo(session));
    EXPECT_EQ(view.main, QStringLiteral("Сбой изменения настроек"));
    EXPECT_EQ(view.dns, QStringLiteral("Изменены (KMB-RG)"));
    EXPECT_TRUE(session.AdapterChanged); // a half-done change is still restored
}

TEST_F(AdapterSetupFixture, AChangeThePlatformWouldRefuseIsToldBeforeAnyCommandOrRecord)
{
    config.missing = QStringLiteral("нужны права root: pkexec");
    // The refusal comes ahead of the session mark too: with the mark set, the close would try to
    // restore an adapter that was not touched.
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_TRUE(config.calls.isEmpty());
    EXPECT_EQ(dialogs.boxes, QStringList{QStringLiteral("Недостаточно прав: нужны права root: pkexec")});
    EXPECT_EQ(view.main, QStringLiteral("Сбой изменения настроек"));
    EXPECT_FALSE(view.next);
    EXPECT_TRUE(view.back);
    EXPECT_FALSE(session.AdapterChanged); // nothing to restore
    EXPECT_EQ(echo.sent, 0);
    EXPECT_TRUE(setup.PermissionMissing());

    // An adapter already in the terminal's subnet needs no change, so no right is missing.
    adapter->IpAddress = session.my_ip_addr;
    adapter->IpMask = session.my_mask;
    adapter->Gateway = session.DevAddr;
    adapter->Dns = session.my_dns;
    dialogs.Clear();
    EXPECT_TRUE(setup.SetAdapterInfo(session));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_FALSE(setup.PermissionMissing());
}

TEST_F(AdapterSetupFixture, AFailedCommandKeepsItsTextWhenTheTerminalDoesNotAnswer)
{
    // The address command succeeds, so its line takes the general error of the unanswered pings;
    // the DNS line already tells a failure of its own and is not overwritten.
    config.results = {Result::Ok, Result::Failed};
    echo.last = EchoClient::Echo::Miss;
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_EQ(view.main, QStringLiteral("Ошибка"));
    EXPECT_EQ(view.dns, QStringLiteral("Сбой изменения настроек"));
}

TEST_F(AdapterSetupFixture, ProgramThatCannotStartEndsTheRunWithTheLaunchBox)
{
    // The first command could not be started, so the DNS command is not tried and no ping is sent:
    // one call in all.
    config.results = {Result::NotStarted};
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_EQ(config.calls.size(), 1);
    EXPECT_EQ(echo.sent, 0);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0], QStringLiteral("Ошибка запуска: Ошибка запуска внешнего приложения\nВернитесь на "
                                               "предыдущую страницу и повторите попытку"));
    EXPECT_TRUE(view.back);
    EXPECT_FALSE(view.next);
}

TEST_F(AdapterSetupFixture, UnpluggedTerminalEndsWithErrorAfterFiveMissesAndTheSettleWait)
{
    echo.last = EchoClient::Echo::Miss;
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_EQ(echo.sent, 5);
    // Five misses at 1000 ms each and the 6000 ms wait make 11000 ms, so the wait is served even
    // when nothing answered.
    EXPECT_EQ(clock.NowMs(), 5 * 1000 + 6000);
    // The limit was reached, which resets the count; otherwise the next check would end on its
    // first miss.
    EXPECT_EQ(session.PingMisses, 0);
    EXPECT_EQ(view.main, QStringLiteral("Ошибка"));
    EXPECT_EQ(view.dns, QStringLiteral("Ошибка"));
    EXPECT_FALSE(view.next);
    EXPECT_TRUE(view.back);
}

TEST_F(AdapterSetupFixture, MissesOfAnEarlierCheckCount)
{
    // 3 misses brought along and 2 new ones reach the limit of 5, so only two pings go out.
    session.PingMisses = 3;
    echo.last = EchoClient::Echo::Miss;
    setup.SetAdapterInfo(session);
    EXPECT_EQ(echo.sent, 2);
}

TEST_F(AdapterSetupFixture, PingerErrorGivesError)
{
    echo.last = EchoClient::Echo::Error;
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_EQ(view.main, QStringLiteral("Ошибка"));
}

TEST_F(AdapterSetupFixture, NoListOrNoChoice)
{
    adapter->Selected = false;
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_TRUE(config.calls.isEmpty());
    EXPECT_EQ(view.main, AdapterSetup::Waiting());
    session.AdapterList.reset();
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_EQ(dialogs.boxes, QStringList{QStringLiteral("Программная ошибка: Отсутствует список сетевых карт")});
}

TEST_F(AdapterSetupFixture, UnknownTypeShowsErrorWithoutCommands)
{
    session.DevType.clear();
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_TRUE(config.calls.isEmpty());
    EXPECT_EQ(view.main, QStringLiteral("Ошибка"));
}

TEST_F(AdapterSetupFixture, KmaFamilyPutsTheUserAccountBack)
{
    session.DevType = QStringLiteral("KMA-RG");
    session.webUser = QStringLiteral("admin");
    setup.SetAdapterInfo(session);
    EXPECT_EQ(session.webUser, session.settings.webUserName);
}

TEST_F(AdapterSetupFixture, StopRequestEndsTheChangeBeforeItsNextStep)
{
    echo.beforeSend = [this](int) { setup.RequestStop(); };
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_EQ(echo.sent, 1);
    EXPECT_EQ(clock.TotalSlept(), 0);
}

using Host = RestoringCloseHost;

TEST_F(AdapterSetupFixture, CloseRestoresTheSavedSettingsOnce)
{
    setup.SetAdapterInfo(session);
    config.calls.clear();
    Host host(setup, session);
    RunCloseSequence(session, host);
    EXPECT_EQ(config.calls, (QStringList{QStringLiteral("restore address eth0 10.0.0.5 dhcp=0"),
                                         QStringLiteral("restore dns eth0 10.0.0.53")}));
    EXPECT_EQ(view.title, QStringLiteral("Восстановление настроек вашей карты"));
    EXPECT_EQ(view.main, QStringLiteral("Восстановлены"));
    EXPECT_EQ(view.dns, QStringLiteral("Восстановлены"));
    EXPECT_FALSE(view.next);
    EXPECT_FALSE(view.back);
    RunCloseSequence(session, host);
    EXPECT_EQ(config.calls.size(), 2);
}

// What the pages do with their list after a change (Back past the adapter page releases it; Back
// from page 4 and a second choice append records read after the change) never changes what the close
// puts back: the settings the adapter had before the first change, once.
TEST_F(AdapterSetupFixture, CloseRestoresTheSettingsSavedBeforeTheFirstChangeWhateverTheListHolds)
{
    enum class After { BackPastTheAdapterPage, SameAdapterChosenAgain, SameAdapterChangedAgain };
    for (const After after : {After::BackPastTheAdapterPage, After::SameAdapterChosenAgain,
                              After::SameAdapterChangedAgain}) {
        SCOPED_TRACE(int(after));
        Session s;
        StartLike(s);
        ASSERT_TRUE(setup.SetAdapterInfo(s));
        if (after == After::BackPastTheAdapterPage) {
            // The settings to restore must live outside the list: releasing it here may not lose
            // them.
            s.AdapterList.reset();
        } else {
            // The adapter as the page reads it now: the wizard's settings.
            auto reread = std::make_shared<SIfcInfo>(*adapter);
            // The mask is left alone because the fixture's already equals the session's. With
            // these three values the plan finds nothing to change, so the second run sends no
            // command unless the DNS server differs.
            reread->IpAddress = s.my_ip_addr;
            reread->Gateway = s.DevAddr;
            reread->Dns = s.my_dns;
            if (after == After::SameAdapterChangedAgain)
                reread->Dns = QStringLiteral("10.0.0.99"); // something made the page run a command again
            for (auto& r : *s.AdapterList)
                r->Selected = false;
            s.AdapterList->append(reread);
            ASSERT_TRUE(setup.SetAdapterInfo(s));
        }
        config.calls.clear();
        Host host(setup, s);
        RunCloseSequence(s, host);
        RunCloseSequence(s, host);
        EXPECT_EQ(config.calls, (QStringList{QStringLiteral("restore address eth0 10.0.0.5 dhcp=0"),
                                             QStringLiteral("restore dns eth0 10.0.0.53")}));
        EXPECT_FALSE(s.AdapterChanged);
    }
}

TEST_F(AdapterSetupFixture, ADifferentAdapterChosenAfterAChangeGetsTheFirstOneRestoredBeforeItsOwnChange)
{
    ASSERT_TRUE(setup.SetAdapterInfo(session));
    auto second = session.AdapterList->at(0);
    second->IpAddress = QStringLiteral("172.16.0.9");
    second->IpMask = QStringLiteral("255.255.0.0");
    second->DhcpEnabled = true;
    adapter->Selected = false;
    second->Selected = true;
    config.calls.clear();
    ASSERT_TRUE(setup.SetAdapterInfo(session));
    EXPECT_EQ(config.calls, (QStringList{QStringLiteral("restore address eth0 10.0.0.5 dhcp=0"),
                                         QStringLiteral("restore dns eth0 10.0.0.53"),
                                         QStringLiteral("address eth1 192.168.1.2 255.255.255.0 192.168.1.1"),
                                         QStringLiteral("dns eth1 192.168.1.1")}));
    // The restore in between puts its own title and texts on the view, so the change has to set
    // them again.
    EXPECT_EQ(view.title, AdapterSetup::ChangeTitle());
    EXPECT_EQ(view.main, QStringLiteral("Изменены (KMB-RG)"));
    config.calls.clear();
    Host host(setup, session);
    RunCloseSequence(session, host);
    // Only the second adapter is left to restore, as the first was put back above; its empty DNS
    // value leaves the trailing space.
    EXPECT_EQ(config.calls, (QStringList{QStringLiteral("restore address eth1 172.16.0.9 dhcp=1"),
                                         QStringLiteral("restore dns eth1 ")}));
}

TEST_F(AdapterSetupFixture, AFirstAdapterThatCannotBeRestoredStopsTheSecondChange)
{
    ASSERT_TRUE(setup.SetAdapterInfo(session));
    adapter->Selected = false;
    session.AdapterList->at(0)->Selected = true;
    config.calls.clear();
    // The address restore fails, yet the DNS restore still runs. No command for eth1 follows,
    // since SavedAdapter holds one adapter and a change of eth1 would push out the settings that
    // eth0 still needs.
    config.results = {Result::Failed, Result::Ok};
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_EQ(config.calls.size(), 2); // the restore only
    EXPECT_EQ(view.main, QStringLiteral("Сбой восстановления настроек"));
    EXPECT_TRUE(view.back);
    EXPECT_FALSE(view.next);
    // Still marked, so the close tries again.
    EXPECT_TRUE(session.AdapterChanged);
    ASSERT_TRUE(session.SavedAdapter);
    EXPECT_EQ(session.SavedAdapter->AdapterName, QStringLiteral("eth0"));
}

TEST_F(AdapterSetupFixture, WrittenConfigurationKeepsTheNewSettings)
{
    setup.SetAdapterInfo(session);
    config.calls.clear();
    session.ConfigSaved = true;
    Host host(setup, session);
    RunCloseSequence(session, host);
    EXPECT_TRUE(config.calls.isEmpty());
}

TEST_F(AdapterSetupFixture, FailedRestoreShowsItsFailureText)
{
    setup.SetAdapterInfo(session);
    // The scripted results meet address and DNS in that order, so one line reports success and the
    // other failure; one failed step is enough to make the whole restore return false.
    config.results = {Result::Ok, Result::Failed};
    EXPECT_FALSE(setup.RestoreAdapterInfo(session));
    EXPECT_EQ(view.main, QStringLiteral("Восстановлены"));
    EXPECT_EQ(view.dns, QStringLiteral("Сбой восстановления настроек"));
}

} // namespace

namespace {

// Records in memory, with the owner's liveness as the test says.
class MemoryStore : public RestoreStore
{
public:
    // Keyed by adapter name, so an adapter has at most one record and a later save would replace
    // the earlier one.
    QMap<QString, RestoreRecord> records;
    QList<qint64> running;
    int saves = 0;
    bool failSave = false;

    bool Save(RestoreRecord& r, QString* error) override
    {
        ++saves;
        if (failSave) {
            *error = QStringLiteral("disk full");
            return false;
        }
        // The store stamps the owner and the time into the caller's record, which is why it is
        // passed by non-const reference. 4242 is not listed in running unless a test adds it, so
        // the owner counts as gone.
        r.pid = 4242;
        r.time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        records.insert(r.saved.AdapterName, r);
        return true;
    }
    void Remove(const QString& name) override { records.remove(name); }
    QList<RestoreRecord> List() override { return records.values(); }
    bool OwnerRunning(const RestoreRecord& r) override { return running.contains(r.pid); }

    QMap<QString, RestoreRecord> kept;
    bool Keep(const QString& name, QString* error) override
    {
        if (!records.contains(name)) {
            *error = QStringLiteral("no record");
            return false;
        }
        kept.insert(name, records.take(name));
        return true;
    }
    QList<RestoreRecord> ListKept(QStringList*) override { return kept.values(); }
    void RemoveKept(const QString& name) override { kept.remove(name); }
    QString NetworkNamespace() const override { return here; }
    QString here;
};

// The adapters of the PC as the test sets them.
class ListedSource : public AdapterSource
{
public:
    QList<DiscoveredAdapter> adapters;
    bool fail = false;
    int reads = 0;
    std::function<void()> onRead; // what happens to the PC as it is read
    bool Discover(QList<DiscoveredAdapter>& out) override
    {
        ++reads;
        if (onRead)
            onRead();
        out = adapters;
        return !fail;
    }
};

DiscoveredAdapter Listed(const QString& name, const QString& ip)
{
    DiscoveredAdapter a;
    a.SystemName = name;
    a.Ethernet = true;
    a.IpAddress = ip;
    a.IpMask = QStringLiteral("255.255.255.0");
    return a;
}

// Asks a preset answer and records the questions.
class AnsweringDialogs : public DialogSink
{
public:
    QStringList questions;
    bool answer = true;
    void Message(const QString&, const QString&, Icon) override {}
    bool Question(const QString&, const QString& text, bool) override
    {
        questions << text;
        return answer;
    }
};

// Adds to the base fake what a backend with snapshots supplies: a record naming the backend and
// its addresses, and a list of the records it was asked to restore from. The snapshot leaves a
// line in the shared call list, so its place ahead of the commands can be checked.
class SnapshotConfigurator : public FakeConfigurator
{
public:
    QList<RestoreRecord> restoredFrom;
    RestoreRecord Snapshot(const SIfcInfo& a) override
    {
        calls << QStringLiteral("snapshot %1").arg(a.AdapterName);
        RestoreRecord r = AdapterConfigurator::Snapshot(a);
        r.backend = QStringLiteral("iproute2");
        r.addresses << RestoreRecord::Address{a.IpAddress + QStringLiteral("/24")};
        return r;
    }
    Result RestoreFrom(const RestoreRecord& r) override
    {
        restoredFrom << r;
        // The base implementation still does the work and ends in the two restore commands, so
        // they are noted in calls as usual.
        return FakeConfigurator::RestoreFrom(r);
    }
};

// A second setup object shares echo, clock, dialogs and view with the inherited one but has its
// own configurator and a store; the tests must use recorded and snap, as the inherited pair is
// given no store. The store is declared first, so it outlives the object that holds its address.
struct RecordFixture : AdapterSetupFixture
{
    MemoryStore store;
    SnapshotConfigurator snap;
    AdapterSetup recorded{snap, echo, clock, dialogs, view};
    RecordFixture() { recorded.SetRestoreStore(&store); }
};

} // namespace

TEST_F(RecordFixture, TheRecordIsWrittenBeforeTheFirstChangeAndGoesWithTheRestore)
{
    ASSERT_TRUE(recorded.SetAdapterInfo(session));
    ASSERT_GE(snap.calls.size(), 2);
    // The record has to be taken while the adapter still has its old settings; after the address
    // command a snapshot would hold the wizard's.
    EXPECT_EQ(snap.calls[0], QStringLiteral("snapshot eth0"));
    EXPECT_TRUE(snap.calls[1].startsWith(QStringLiteral("address eth0")));
    ASSERT_TRUE(store.records.contains(QStringLiteral("eth0")));
    EXPECT_EQ(store.records[QStringLiteral("eth0")].saved.IpAddress, QStringLiteral("10.0.0.5"));
    // A second change in the same run keeps the first record: the wizard's own settings are no restore.
    ASSERT_TRUE(recorded.SetAdapterInfo(session));
    // The fakes leave the adapter's fields as they were, so the second run finds the same
    // differences and sends the commands again, yet saves no record: the count stays 1.
    EXPECT_EQ(store.saves, 1);
    EXPECT_TRUE(recorded.RestoreAdapterInfo(session));
    EXPECT_TRUE(store.records.isEmpty());
}

TEST_F(RecordFixture, AFailedRestoreKeepsTheRecordAndAWrittenConfigurationDropsIt)
{
    ASSERT_TRUE(recorded.SetAdapterInfo(session));
    snap.results = {Result::Failed};
    EXPECT_FALSE(recorded.RestoreAdapterInfo(session));
    EXPECT_TRUE(store.records.contains(QStringLiteral("eth0")));

    // The close after a written configuration keeps the change and forgets the record.
    struct Host : CloseHost
    {
        AdapterSetup& setup;
        Session& session;
        int restores = 0;
        Host(AdapterSetup& s, Session& ss) : setup(s), session(ss) {}
        void DisconnectWebClient() override {}
        void RestoreAdapter() override { ++restores; }
        void KeepAdapterChange() override { setup.KeepChange(*session.SavedAdapter); }
    } host{recorded, session};
    session.AdapterChanged = true;
    session.ConfigSaved = true;
    RunCloseSequence(session, host);
    EXPECT_EQ(host.restores, 0);
    // No longer a record the next start restores, but the old settings are not lost: they are kept.
    EXPECT_TRUE(store.records.isEmpty());
    ASSERT_TRUE(store.kept.contains(QStringLiteral("eth0")));
    EXPECT_EQ(store.kept[QStringLiteral("eth0")].saved.IpAddress, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(store.kept[QStringLiteral("eth0")].saved.Gateway, QStringLiteral("10.0.0.1"));
}

// The end of a terminal promises a way back only where the old settings are written down.
TEST_F(RecordFixture, TheKeptTextPromisesAWayBackOnlyWhenTheRecordWasWritten)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        MemoryStore records;
        records.failSave = fails;
        AdapterSetup wizard{snap, echo, clock, dialogs, view};
        wizard.SetRestoreStore(&records);
        Session s;
        StartLike(s);
        ASSERT_TRUE(wizard.SetAdapterInfo(s));
        EXPECT_TRUE(wizard.KeptText(s).isEmpty()) << "nothing is kept before a configuration was written";
        s.ConfigSaved = true;
        const QString text = wizard.KeptText(s);
        EXPECT_TRUE(text.contains(QStringLiteral("адрес 10.0.0.5, маска 255.255.255.0, шлюз 10.0.0.1, DNS 10.0.0.53")))
            << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("kmctl restore --adapter eth0")), !fails) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("сохранить не удалось")), fails) << text.toStdString();
        EXPECT_EQ(wizard.KeepChange(*s.SavedAdapter), !fails);
        EXPECT_EQ(records.kept.size(), fails ? 0 : 1);
    }
}

// A kept record is never taken for a record of a killed run, and comes back only on request.
TEST_F(RecordFixture, AKeptRecordIsRestoredOnlyOnRequestAndThenGoes)
{
    ASSERT_TRUE(recorded.SetAdapterInfo(session));
    recorded.KeepChange(*session.SavedAdapter);
    ASSERT_EQ(store.kept.size(), 1);
    snap.calls.clear();

    // The next start: nothing to restore by itself.
    AnsweringDialogs ask;
    AdapterSetup next{snap, echo, clock, ask, view};
    next.SetRestoreStore(&store);
    const auto stale = next.RestoreStale(QString(), true);
    EXPECT_EQ(stale.restored + stale.failed + stale.declined, 0);
    EXPECT_TRUE(ask.questions.isEmpty());
    EXPECT_TRUE(snap.calls.isEmpty());
    EXPECT_EQ(store.kept.size(), 1);

    // Asked for another adapter: this one stays kept.
    EXPECT_EQ(next.RestoreKept(QStringLiteral("eth9"), false).report.size(), 0);
    EXPECT_EQ(store.kept.size(), 1);

    // The user says no, then yes.
    ask.answer = false;
    auto outcome = next.RestoreKept(QString(), true);
    EXPECT_EQ(outcome.declined, 1);
    EXPECT_EQ(store.kept.size(), 1);
    ASSERT_EQ(ask.questions.size(), 1);
    EXPECT_TRUE(ask.questions[0].contains(QStringLiteral("адрес 10.0.0.5, маска 255.255.255.0, шлюз 10.0.0.1")))
        << ask.questions[0].toStdString();
    ask.answer = true;
    outcome = next.RestoreKept(QStringLiteral("eth0"), true);
    EXPECT_EQ(outcome.restored, 1);
    ASSERT_EQ(snap.restoredFrom.size(), 1);
    EXPECT_EQ(snap.restoredFrom[0].saved.IpAddress, QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(store.kept.isEmpty());
    EXPECT_TRUE(store.records.isEmpty());

    // A restore that fails leaves the kept record for another try.
    store.kept.insert(QStringLiteral("eth0"), snap.restoredFrom[0]);
    snap.results = {Result::Failed, Result::Ok};
    outcome = next.RestoreKept(QStringLiteral("eth0"), false);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(store.kept.size(), 1);
}

// Changing an adapter that a configuration kept in a subnet: the old settings to restore are the kept
// ones, not the terminal's settings it carries now; the kept record becomes the restore record.
TEST_F(RecordFixture, AKeptAdapterChangedAgainRestoresItsRealOldSettings)
{
    ASSERT_TRUE(recorded.SetAdapterInfo(session));
    recorded.KeepChange(*session.SavedAdapter);
    ASSERT_EQ(store.kept.size(), 1);

    // The next run finds the adapter on the first terminal's settings and a KMA terminal to reach.
    Session s;
    StartLike(s);
    s.DevType = QStringLiteral("KMA-RG");
    s.DevAddr = QStringLiteral("192.168.100.1");
    s.my_ip_addr = QStringLiteral("192.168.100.2");
    s.my_mask = QStringLiteral("255.255.0.0");
    s.my_dns = QStringLiteral("192.168.100.1");
    (*s.AdapterList)[0]->IpAddress = QStringLiteral("192.168.1.2");
    (*s.AdapterList)[0]->Gateway = QStringLiteral("192.168.1.1");
    (*s.AdapterList)[0]->Dns = QStringLiteral("192.168.1.1");
    AdapterSetup again{snap, echo, clock, dialogs, view};
    again.SetRestoreStore(&store);
    snap.calls.clear();
    ASSERT_TRUE(again.SetAdapterInfo(s));
    EXPECT_FALSE(snap.calls.contains(QStringLiteral("snapshot eth0"))) << snap.calls.join(u',').toStdString();
    EXPECT_TRUE(store.kept.isEmpty());
    ASSERT_TRUE(store.records.contains(QStringLiteral("eth0")));
    EXPECT_EQ(store.records[QStringLiteral("eth0")].saved.IpAddress, QStringLiteral("10.0.0.5"));
    ASSERT_TRUE(s.SavedAdapter);
    EXPECT_EQ(s.SavedAdapter->IpAddress, QStringLiteral("10.0.0.5"));
    snap.calls.clear();
    EXPECT_TRUE(again.RestoreAdapterInfo(s));
    EXPECT_EQ(snap.calls.value(0), QStringLiteral("restore address eth0 10.0.0.5 dhcp=0"));
    EXPECT_TRUE(store.records.isEmpty());
    EXPECT_TRUE(store.kept.isEmpty());
}

// Another adapter in the terminal's subnet: the move is refused before anything changes, naming it.
TEST_F(RecordFixture, AnotherAdapterInTheSubnetRefusesTheMove)
{
    ListedSource source;
    source.adapters = {Listed(QStringLiteral("eth0"), QStringLiteral("10.0.0.5")),
                       Listed(QStringLiteral("eth1"), QStringLiteral("192.168.1.2"))};
    recorded.SetAdapterSource(&source);
    RecordingDialogs boxes;
    AdapterSetup guarded{snap, echo, clock, boxes, view};
    guarded.SetRestoreStore(&store);
    guarded.SetAdapterSource(&source);
    EXPECT_FALSE(guarded.SetAdapterInfo(session));
    EXPECT_TRUE(guarded.SubnetTaken());
    EXPECT_TRUE(snap.calls.isEmpty()) << snap.calls.join(u',').toStdString();
    EXPECT_EQ(echo.sent, 0);
    EXPECT_EQ(store.saves, 0);
    EXPECT_FALSE(session.AdapterChanged);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].startsWith(QStringLiteral("Другая сетевая карта в подсети терминала: ")));
    EXPECT_TRUE(boxes.boxes[0].contains(QStringLiteral("eth1 с адресом 192.168.1.2/24")));
    EXPECT_EQ(boxes.icons[0], DialogSink::Icon::Error);
    EXPECT_EQ(view.main, QStringLiteral("Сбой изменения настроек"));
    EXPECT_FALSE(view.next);
    EXPECT_TRUE(view.back);

    // Out of the way, the same move goes on.
    source.adapters[1].IpAddress = QStringLiteral("10.0.0.6");
    EXPECT_TRUE(guarded.SetAdapterInfo(session));
    EXPECT_FALSE(guarded.SubnetTaken());
    EXPECT_TRUE(session.AdapterChanged);
}

// The kept adapter in the subnet is offered for its old settings; yes puts them back and the move goes
// on, no refuses it. Each is offered once: an adapter still there after its restore refuses the move.
TEST_F(RecordFixture, TheKeptAdapterInTheSubnetIsOfferedAndPutBackFirst)
{
    RestoreRecord kept;
    kept.saved.AdapterName = QStringLiteral("eth1");
    kept.saved.IpAddress = QStringLiteral("10.0.0.6");
    kept.saved.IpMask = QStringLiteral("255.255.255.0");
    kept.saved.DhcpEnabled = true;
    kept.backend = QStringLiteral("iproute2");
    kept.pid = 77;
    kept.time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    struct Case
    {
        const char* what;
        QList<bool> answers;
        bool restoreWorks;
        bool leavesTheSubnet;
        bool goesOn;
    };
    const Case cases[] = {
        {"yes", {true}, true, true, true},
        {"no", {false}, true, true, false},
        {"yes, but the restore fails", {true}, false, true, false},
        {"yes, but it is still there afterwards", {true}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore records;
        records.kept.insert(QStringLiteral("eth1"), kept);
        SnapshotConfigurator backend;
        ListedSource source;
        source.adapters = {Listed(QStringLiteral("eth0"), QStringLiteral("10.0.0.5")),
                           Listed(QStringLiteral("eth1"), QStringLiteral("192.168.1.3"))};
        RecordingDialogs boxes;
        boxes.answers = c.answers;
        AdapterSetup wizard{backend, echo, clock, boxes, view};
        wizard.SetRestoreStore(&records);
        wizard.SetAdapterSource(&source);
        if (!c.restoreWorks)
            backend.results = {Result::Failed, Result::Failed};
        source.onRead = [&] {
            if (!backend.restoredFrom.isEmpty() && c.restoreWorks && c.leavesTheSubnet)
                source.adapters[1].IpAddress = QStringLiteral("10.0.0.6");
        };
        Session s;
        StartLike(s);
        EXPECT_EQ(wizard.SetAdapterInfo(s), c.goesOn);
        EXPECT_EQ(wizard.SubnetTaken(), !c.goesOn);
        ASSERT_GE(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.icons[0], DialogSink::Icon::Question);
        EXPECT_TRUE(boxes.boxes[0].contains(QStringLiteral("Сетевая карта eth1 осталась в подсети терминала с "
                                                           "адресом 192.168.1.3/24")))
            << boxes.boxes[0].toStdString();
        EXPECT_TRUE(boxes.boxes[0].contains(QStringLiteral("получение адреса по DHCP")));
        const int questions = int(std::count(boxes.icons.cbegin(), boxes.icons.cend(), DialogSink::Icon::Question));
        EXPECT_EQ(questions, 1);
        const bool answeredYes = c.answers.value(0);
        EXPECT_EQ(backend.restoredFrom.size(), answeredYes ? 1 : 0);
        if (answeredYes) {
            EXPECT_EQ(backend.restoredFrom[0].saved.AdapterName, QStringLiteral("eth1"));
        }
        // A kept record goes only once its settings are back.
        EXPECT_EQ(records.kept.isEmpty(), answeredYes && c.restoreWorks);
        EXPECT_EQ(s.AdapterChanged, c.goesOn);
        const bool eth0Moved = backend.calls.contains(QStringLiteral("address eth0 192.168.1.2 255.255.255.0 192.168.1.1"));
        EXPECT_EQ(eth0Moved, c.goesOn) << backend.calls.join(u',').toStdString();
        if (!c.goesOn) {
            EXPECT_EQ(boxes.icons.last(), DialogSink::Icon::Error);
            EXPECT_TRUE(boxes.boxes.last().contains(QStringLiteral("eth1 с адресом 192.168.1.3/24")));
            EXPECT_EQ(records.saves, 0);
        }
    }
}

// Adapters that cannot be read leave the check to the change itself; no source, no check (the bench).
TEST_F(RecordFixture, AnUnreadablePcOrNoSourceDoesNotBlockTheMove)
{
    ListedSource source;
    source.fail = true;
    source.adapters = {Listed(QStringLiteral("eth1"), QStringLiteral("192.168.1.2"))};
    recorded.SetAdapterSource(&source);
    EXPECT_TRUE(recorded.SetAdapterInfo(session));
    EXPECT_GE(source.reads, 1);
}

// A restore that fails at the end of one terminal leaves the wizard's settings on the adapter; the next
// terminal's change must still put back, and only then forget, the settings from before the first change.
TEST_F(RecordFixture, AfterAFailedRestoreTheNextTerminalRestoresTheFirstSettings)
{
    // The adapter as the next terminal's page reads it: the wizard's settings as they are, or changed since.
    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince);
        MemoryStore records;
        SnapshotConfigurator backend;
        AdapterSetup wizard{backend, echo, clock, dialogs, view};
        wizard.SetRestoreStore(&records);
        Session s;
        StartLike(s);
        ASSERT_TRUE(wizard.SetAdapterInfo(s));
        backend.results = {Result::Failed};
        EXPECT_FALSE(wizard.RestoreAdapterInfo(s));

        // The next terminal: the session forgets the adapter and the page reads it anew.
        s.SavedAdapter.reset();
        s.AdapterChanged = false;
        auto reread = std::make_shared<SIfcInfo>(*adapter);
        reread->IpAddress = s.my_ip_addr;
        reread->Gateway = s.DevAddr;
        reread->Dns = changedSince ? QStringLiteral("10.0.0.99") : s.my_dns;
        s.AdapterList = std::make_unique<AdapterListType>();
        s.AdapterList->append(reread);
        ASSERT_TRUE(wizard.SetAdapterInfo(s));
        EXPECT_TRUE(s.AdapterChanged);
        ASSERT_TRUE(s.SavedAdapter);
        EXPECT_EQ(s.SavedAdapter->IpAddress, QStringLiteral("10.0.0.5"));
        EXPECT_EQ(records.saves, 1);

        backend.calls.clear();
        EXPECT_TRUE(wizard.RestoreAdapterInfo(s));
        EXPECT_EQ(backend.calls, (QStringList{QStringLiteral("restore address eth0 10.0.0.5 dhcp=0"),
                                              QStringLiteral("restore dns eth0 10.0.0.53")}));
        EXPECT_TRUE(records.records.isEmpty());
    }
}

// A backend that applies the settings as a whole gets the address and the DNS server in one change. One it
// refused whole, as the first change of the run, leaves no record and nothing to restore; one that may have
// changed something keeps both, as does a refusal after an earlier change of the same run.
TEST_F(RecordFixture, AWholeChangeRefusedWholeLeavesNoRecord)
{
    class WholeConfigurator : public SnapshotConfigurator
    {
    public:
        bool leftNothing = true;
        bool ChangesAsAWhole(const SIfcInfo&) override { return true; }
        Result SetAddressAndDns(const SIfcInfo& a, const QString& ip, const QString&, const QString&,
                                const QString& dns) override
        {
            calls << QStringLiteral("whole %1 %2 %3").arg(a.AdapterName, ip, dns);
            return Next();
        }
        bool LastChangeLeftNothing() const override { return leftNothing; }
    };
    struct Case
    {
        const char* name;
        bool leftNothing;
        bool earlierChange; // a change of this run went through before
        bool recordStays;
    };
    for (const Case& c : {Case{"refused whole", true, false, false}, Case{"maybe half done", false, false, true},
                          Case{"after an earlier change", true, true, true}}) {
        SCOPED_TRACE(c.name);
        WholeConfigurator whole;
        MemoryStore records;
        Session s;
        StartLike(s);
        AdapterSetup setupOfCase{whole, echo, clock, dialogs, view};
        setupOfCase.SetRestoreStore(&records);
        if (c.earlierChange) {
            ASSERT_TRUE(setupOfCase.SetAdapterInfo(s));
        }
        whole.calls.clear();
        whole.leftNothing = c.leftNothing;
        whole.results = {Result::Failed};
        EXPECT_EQ(setupOfCase.SetAdapterInfo(s), true) << "the terminal still answers";
        ASSERT_FALSE(whole.calls.isEmpty());
        EXPECT_EQ(whole.calls.filter(QStringLiteral("whole eth0")).size(), 1) << whole.calls.join(u'\n').toStdString();
        EXPECT_TRUE(whole.calls.filter(QStringLiteral("dns ")).isEmpty()) << "no second change for the DNS server";
        EXPECT_EQ(view.main, QStringLiteral("Сбой изменения настроек"));
        EXPECT_EQ(view.dns, QStringLiteral("Сбой изменения настроек"));
        EXPECT_EQ(records.records.contains(QStringLiteral("eth0")), c.recordStays);
        EXPECT_EQ(s.AdapterChanged, c.recordStays);
        whole.calls.clear();
        EXPECT_TRUE(setupOfCase.RestoreAdapterInfo(s));
        EXPECT_EQ(whole.calls.filter(QStringLiteral("restore address")).size(), c.recordStays ? 1 : 0);
    }
}

TEST_F(RecordFixture, NoChangeNoRecord)
{
    adapter->IpAddress = session.my_ip_addr;
    adapter->IpMask = session.my_mask;
    adapter->Gateway = session.DevAddr;
    adapter->Dns = session.my_dns;
    ASSERT_TRUE(recorded.SetAdapterInfo(session));
    EXPECT_EQ(store.saves, 0);
}

TEST_F(AdapterSetupFixture, StaleRecordsAreRestoredAfterTheUserAgreesAndLiveOnesLeftAlone)
{
    MemoryStore store;
    SnapshotConfigurator snap;
    AnsweringDialogs ask;
    AdapterSetup start{snap, echo, clock, ask, view};
    start.SetRestoreStore(&store);
    RestoreRecord dead;
    dead.saved.AdapterName = QStringLiteral("eth0");
    dead.saved.IpAddress = QStringLiteral("10.0.0.5");
    dead.backend = QStringLiteral("iproute2");
    dead.pid = 100;
    dead.time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The copy differs only in name and process id; listing 200 as running makes it the one that
    // belongs to a process still at work.
    RestoreRecord live = dead;
    live.saved.AdapterName = QStringLiteral("eth1");
    live.pid = 200;
    store.records.insert(dead.saved.AdapterName, dead);
    store.records.insert(live.saved.AdapterName, live);
    store.running << 200;

    ask.answer = false;
    // Only the dead record leads to a question: the live one is counted as busy without asking,
    // since its owner may still be using the adapter.
    auto outcome = start.RestoreStale(QString(), true);
    EXPECT_EQ(outcome.declined, 1);
    EXPECT_EQ(outcome.busy, 1);
    ASSERT_EQ(ask.questions.size(), 1);
    EXPECT_TRUE(ask.questions[0].contains(QStringLiteral("eth0"))) << ask.questions[0].toStdString();
    EXPECT_TRUE(snap.restoredFrom.isEmpty());
    EXPECT_EQ(store.records.size(), 2);

    ask.answer = true;
    outcome = start.RestoreStale(QString(), true);
    EXPECT_EQ(outcome.restored, 1);
    ASSERT_EQ(snap.restoredFrom.size(), 1);
    EXPECT_EQ(snap.restoredFrom[0].saved.IpAddress, QStringLiteral("10.0.0.5"));
    // The values come from the record, not from a fresh look at the adapter: no snapshot line
    // appears, and the DNS server is empty because the record has none.
    EXPECT_EQ(snap.calls, (QStringList{QStringLiteral("restore address eth0 10.0.0.5 dhcp=0"),
                                       QStringLiteral("restore dns eth0 ")}));
    EXPECT_EQ(store.records.keys(), QStringList{QStringLiteral("eth1")});
    EXPECT_EQ(view.main, QStringLiteral("Восстановлены"));
}

// A start-up restore that fails names the adapter and the reason and says what the user can do; the
// record stays for that. A hostile adapter name in a record is shown escaped.
TEST_F(AdapterSetupFixture, AFailedStartUpRestoreNamesTheAdapterTheReasonAndTheWayOn)
{
    class ListedSource : public AdapterSource
    {
    public:
        bool readable = true;
        bool Discover(QList<DiscoveredAdapter>& out) override
        {
            DiscoveredAdapter a;
            a.SystemName = QStringLiteral("eth0");
            out = {a};
            return readable;
        }
    };
    class FailingConfigurator : public SnapshotConfigurator
    {
    public:
        QString LastFailure() const override { return QStringLiteral("nmcli: connection not found"); }
    };
    struct Case
    {
        const char* name;
        QString adapter;
        int source; // 0 none, 1 lists eth0 only, 2 cannot be read
        bool restoreFails;
        QString reason; // the box's words for why
        QString advice; // the start of what the user can do
        QString shownName;
    };
    const Case cases[] = {
        {"absent", QStringLiteral("enx00e04c680001"), 1, false, QStringLiteral("этой сетевой карты сейчас нет на компьютере"),
         QStringLiteral("Подключите эту сетевую карту"), QStringLiteral("enx00e04c680001")},
        {"unreadable", QStringLiteral("eth0"), 2, false,
         QStringLiteral("список сетевых карт этого компьютера не удалось прочитать"),
         QStringLiteral("Сохранённые настройки не потеряны"), QStringLiteral("eth0")},
        {"refused", QStringLiteral("eth0"), 0, true,
         QStringLiteral("система не приняла настройки: nmcli: connection not found"),
         QStringLiteral("Сохранённые настройки не потеряны"), QStringLiteral("eth0")},
        {"hostile name", QStringLiteral("eth9\nOK: всё восстановлено"), 1, false,
         QStringLiteral("этой сетевой карты сейчас нет на компьютере"), QStringLiteral("Подключите эту сетевую карту"),
         QStringLiteral("eth9\\nOK: всё восстановлено")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStore store;
        FailingConfigurator snap;
        if (c.restoreFails)
            snap.results = {Result::Failed, Result::Failed, Result::Failed};
        AnsweringDialogs ask;
        ListedSource source;
        source.readable = c.source != 2;
        AdapterSetup start{snap, echo, clock, ask, view};
        start.SetRestoreStore(&store);
        if (c.source)
            start.SetAdapterSource(&source);
        RestoreRecord record;
        record.saved.AdapterName = c.adapter;
        record.saved.IpAddress = QStringLiteral("10.0.0.5");
        record.backend = QStringLiteral("iproute2");
        record.pid = 100;
        record.time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        store.records.insert(c.adapter, record);

        const auto outcome = start.RestoreStale(QString(), true);
        EXPECT_EQ(outcome.failed, 1);
        EXPECT_EQ(store.records.size(), 1) << "the record stays for a later restore";
        const QString text = AdapterSetup::RestoreFailedText(outcome);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось восстановить настройки сетевой карты %1: %2.\n")
                                        .arg(c.shownName, c.reason)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(u'\n' + c.advice)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("kmctl restore --adapter ") + c.shownName)) << text.toStdString();
        EXPECT_EQ(text.count(u'\n'), 2) << "a name from a record file adds no line of its own";
    }
    // Nothing failed: nothing to say.
    EXPECT_TRUE(AdapterSetup::RestoreFailedText(AdapterSetup::StaleOutcome{}).isEmpty());
}

// A record names the network namespace its adapter was taken from: a restore run in another namespace
// acts on no adapter of the same name there, says where to run it, and keeps the record; records of the
// same namespace and older ones that name none are restored.
TEST_F(AdapterSetupFixture, AStaleRecordOfAnotherNetworkNamespaceIsNotRestoredHere)
{
    MemoryStore store;
    store.here = QStringLiteral("net:[4026532001]");
    SnapshotConfigurator snap;
    AnsweringDialogs ask;
    ask.answer = true;
    AdapterSetup start{snap, echo, clock, ask, view};
    start.SetRestoreStore(&store);
    const struct
    {
        const char* adapter;
        const char* netns;
    } records[] = {{"eth0", "net:[4026531992]"}, {"eth1", "net:[4026532001]"}, {"eth2", ""}};
    for (const auto& r : records) {
        RestoreRecord record;
        record.saved.AdapterName = QString::fromLatin1(r.adapter);
        record.saved.IpAddress = QStringLiteral("10.0.0.5");
        record.backend = QStringLiteral("iproute2");
        record.pid = 100;
        record.time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        record.netns = QString::fromLatin1(r.netns);
        store.records.insert(record.saved.AdapterName, record);
    }
    const auto outcome = start.RestoreStale(QString(), false);
    EXPECT_EQ(outcome.restored, 2);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(store.records.keys(), QStringList{QStringLiteral("eth0")});
    QStringList restored;
    for (const RestoreRecord& r : snap.restoredFrom)
        restored << r.saved.AdapterName;
    EXPECT_EQ(restored, (QStringList{QStringLiteral("eth1"), QStringLiteral("eth2")}));
    const QString said = outcome.report.join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(QStringLiteral("eth0: настройки, сохранённые"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("net:[4026531992]"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("запустите kmctl restore там"))) << said.toStdString();
}

// A record names the network namespace its adapter was taken from: a restore run in another namespace
// acts on no adapter of the same name there, says where to run it, and keeps the record; records of the
// same namespace and older ones that name none are restored.

TEST_F(AdapterSetupFixture, AStopInterruptsTheWaitsOfTheClock)
{
    echo.beforeSend = [this](int) { setup.RequestStop(); };
    EXPECT_FALSE(setup.SetAdapterInfo(session));
    EXPECT_TRUE(clock.Interrupted());
    const qint64 before = clock.TotalSlept();
    clock.SleepMs(6000);
    EXPECT_EQ(clock.TotalSlept(), before);
}

TEST(RestoreRecord, SurvivesItsFileAndAgesItsLifetimes)
{
    RestoreRecord r;
    r.saved.AdapterName = QStringLiteral("enp3s0");
    r.saved.IpAddress = QStringLiteral("10.9.8.7");
    r.saved.DhcpEnabled = true;
    r.backend = QStringLiteral("iproute2");
    r.addresses = {{QStringLiteral("10.9.8.7/24"), 3600, 1800}, {QStringLiteral("10.1.1.1/8")}};
    r.routes = {{QStringLiteral("0.0.0.0/0"), QStringLiteral("10.9.8.1"), 100}};
    r.hasResolver = true;
    r.resolverPath = QStringLiteral("/etc/resolv.conf");
    r.resolverText = QByteArray("nameserver 10.9.8.53\n\0binary", 28);
    r.pid = 1234;
    r.pidStart = 99;
    r.time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    r.netns = QStringLiteral("net:[4026531992]");
    r.benchNamespace = QStringLiteral("kmprov-4321-2");
    const auto back = RestoreRecord::FromJson(r.ToJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->netns, r.netns);
    EXPECT_EQ(back->benchNamespace, r.benchNamespace);
    EXPECT_EQ(back->saved.AdapterName, r.saved.AdapterName);
    EXPECT_TRUE(back->saved.DhcpEnabled);
    EXPECT_EQ(back->addresses, r.addresses);
    EXPECT_EQ(back->routes, r.routes);
    EXPECT_EQ(back->resolverText, r.resolverText);
    EXPECT_EQ(back->pid, 1234);
    EXPECT_EQ(back->time, r.time);

    struct Row
    {
        qint64 elapsed;
        QList<RestoreRecord::Address> expected;
    };
    const Row rows[] = {
        {0, r.addresses},
        {600, {{QStringLiteral("10.9.8.7/24"), 3000, 1200}, {QStringLiteral("10.1.1.1/8")}}},
        {2000, {{QStringLiteral("10.9.8.7/24"), 1600, 0}, {QStringLiteral("10.1.1.1/8")}}},
        {3600, {{QStringLiteral("10.1.1.1/8")}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(r.AddressesAfter(row.elapsed), row.expected) << row.elapsed;

    // Cut or foreign files are no records.
    const QByteArray whole = r.ToJson();
    EXPECT_FALSE(RestoreRecord::FromJson(whole.left(whole.size() / 2)).has_value());
    EXPECT_FALSE(RestoreRecord::FromJson("{}").has_value());
    EXPECT_FALSE(RestoreRecord::FromJson("").has_value());
}

// A record is taken whole or not at all: every value the restore would act on is checked first, with the
// reason said. A number too large for a process id (1e300) is refused, not converted.
TEST(RestoreRecord, RefusesWhatTheRestoreCouldNotCarryOut)
{
    RestoreRecord sound;
    sound.saved.AdapterName = QStringLiteral("eth1");
    sound.saved.IpAddress = QStringLiteral("10.9.8.7");
    sound.saved.IpMask = QStringLiteral("255.255.255.0");
    sound.backend = QStringLiteral("iproute2");
    sound.addresses = {{QStringLiteral("10.9.8.7/24")}};
    sound.routes = {{QStringLiteral("0.0.0.0/0"), QStringLiteral("10.9.8.1"), 0}};
    sound.pid = 1234;
    sound.time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    ASSERT_TRUE(RestoreRecord::FromJson(sound.ToJson()).has_value());

    struct Row
    {
        const char* name;
        std::function<void(RestoreRecord&)> change;
        QByteArray (*text)(const QByteArray&); // a change of the text itself, when the record cannot say it
        QString reason;
    };
    const auto same = [](const QByteArray& t) { return t; };
    const Row rows[] = {
        {"address out of range",
         [](RestoreRecord& r) { r.addresses << RestoreRecord::Address{QStringLiteral("300.1.1.1/24")}; }, same,
         QStringLiteral("«300.1.1.1/24» нельзя дать")},
        {"loopback address", [](RestoreRecord& r) { r.addresses = {{QStringLiteral("127.0.0.2/8")}}; }, same,
         QStringLiteral("нельзя дать")},
        {"address twice", [](RestoreRecord& r) { r.addresses << r.addresses.first(); }, same,
         QStringLiteral("10.9.8.7/24 в ней дважды")},
        {"33 addresses",
         [](RestoreRecord& r) {
             for (int i = 0; i < 32; ++i)
                 r.addresses << RestoreRecord::Address{QStringLiteral("10.1.%1.1/24").arg(i)};
         },
         same, QStringLiteral("адресов в ней: 33, а можно не больше 32")},
        {"33 routes",
         [](RestoreRecord& r) {
             for (int i = 0; i < 32; ++i)
                 r.routes << RestoreRecord::Route{QStringLiteral("172.16.%1.0/24").arg(i), QStringLiteral("10.9.8.1"),
                                                  0};
         },
         same, QStringLiteral("маршрутов в ней: 33, а можно не больше 32")},
        {"gateway off the adapter", [](RestoreRecord& r) { r.routes.first().gateway = QStringLiteral("10.0.0.1"); },
         same, QStringLiteral("вне адресов сетевой карты")},
        {"route with host bits", [](RestoreRecord& r) { r.routes.first().destination = QStringLiteral("10.9.8.7/8"); },
         same, QStringLiteral("— не сеть")},
        {"resolver too large",
         [](RestoreRecord& r) {
             r.hasResolver = true;
             r.resolverPath = QStringLiteral("/etc/resolv.conf");
             r.resolverText = QByteArray(RestoreRecord::MaxResolverBytes + 1, 'n');
         },
         same, QStringLiteral("файл DNS больше")},
        {"name with a newline", [](RestoreRecord& r) { r.saved.AdapterName = QStringLiteral("eth1\nkmctl: forged"); },
         same, QStringLiteral("нет пригодного имени сетевой карты")},
        {"name as an option", [](RestoreRecord& r) { r.saved.AdapterName = QStringLiteral("-f"); }, same,
         QStringLiteral("нет пригодного имени сетевой карты")},
        {"network namespace as a path", [](RestoreRecord& r) { r.netns = QStringLiteral("/proc/1/ns/net"); }, same,
         QStringLiteral("пространство имён сети записано не в виде")},
        {"network namespace with a newline", [](RestoreRecord& r) { r.netns = QStringLiteral("net:[1]\nnet:[2]"); },
         same, QStringLiteral("пространство имён сети записано не в виде")},
        {"bench namespace of another program", [](RestoreRecord& r) { r.benchNamespace = QStringLiteral("kmpv-pc"); },
         same, QStringLiteral("пространство имён стенда записано не в виде")},
        {"bench namespace as an option", [](RestoreRecord& r) { r.benchNamespace = QStringLiteral("-all"); }, same,
         QStringLiteral("пространство имён стенда записано не в виде")},
        {"pid 1e300", nullptr,
         [](const QByteArray& t) { return QByteArray(t).replace("\"pid\": 1234", "\"pid\": 1e300"); },
         QStringLiteral("нет номера процесса")},
        {"pid start 1e300", nullptr,
         [](const QByteArray& t) { return QByteArray(t).replace("\"pidStart\": 0", "\"pidStart\": 1e300"); },
         QStringLiteral("время запуска")},
        {"metric 1e300", nullptr,
         [](const QByteArray& t) { return QByteArray(t).replace("\"metric\": 0", "\"metric\": 1e300"); },
         QStringLiteral("запись маршрута искажена")},
        {"addresses not a list", nullptr,
         [](const QByteArray& t) { return QByteArray(t).replace("\"addresses\": [", "\"addresses\": 5, \"x\": ["); },
         QStringLiteral("не списки")},
        {"truncated", nullptr, [](const QByteArray& t) { return t.left(t.size() / 2); }, QStringLiteral("не JSON")},
        {"too large", nullptr, [](const QByteArray& t) { return t + QByteArray(RestoreRecord::MaxFileBytes, ' '); },
         QStringLiteral("больше")},
    };
    for (const Row& row : rows) {
        RestoreRecord r = sound;
        if (row.change)
            row.change(r);
        const QByteArray text = row.text(r.ToJson());
        ASSERT_NE(text, row.change ? QByteArray() : sound.ToJson()) << row.name << ": the text was not changed";
        QString why;
        EXPECT_FALSE(RestoreRecord::FromJson(text, &why).has_value()) << row.name;
        EXPECT_TRUE(why.contains(row.reason)) << row.name << ": " << why.toStdString();
    }
}
