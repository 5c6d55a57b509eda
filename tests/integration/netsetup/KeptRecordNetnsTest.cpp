// Two adapters of one PC, each cabled to a terminal at the same factory address: a second adapter already
// in the terminal's subnet refuses the move of the first, and a configuration that was written leaves the
// adapter's old settings in a kept record that only a request puts back. Inside network namespaces made by
// the test, with the records in a folder of the test's own; skipped where namespaces cannot be made.
#include "Netns.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

const char kResolver[] = "search test\nnameserver 10.9.8.53\n";
const char kChoices[] = "PppoeLogin=kept.user\nPppoePass=KeptSecret\nTorrentPortMin=6881\nTorrentPortMax=6889\n";

class KeptRecordNetns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        QString why;
        if (!lab.Create(kResolver, why))
            GTEST_SKIP() << "network namespaces cannot be made here, kept record tests skipped: " << why.toStdString();
        ASSERT_TRUE(lab.AddCable(QStringLiteral("kmlan0"), QStringLiteral("10.9.8.7/24"), QStringLiteral("10.9.8.1"),
                                 QStringLiteral("kmterm0"), QStringLiteral("192.168.1.1/24"), why))
            << why.toStdString();
        ASSERT_TRUE(lab.AddCable(QStringLiteral("kmlan1"), QStringLiteral("10.9.9.7/24"), QString(),
                                 QStringLiteral("kmterm1"), QStringLiteral("192.168.1.1/24"), why))
            << why.toStdString();
        QFile f(dir.filePath(QStringLiteral("choices.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kChoices);
    }
    void TearDown() override
    {
        for (auto& sim : sims)
            if (sim->state() != QProcess::NotRunning) {
                sim->terminate();
                sim->waitForFinished(5000);
            }
    }

    // A terminal of `type` at the factory address behind cable `cable`, with a journal of its own.
    void StartTerminal(int cable, const QString& type)
    {
        auto sim = std::make_unique<QProcess>();
        sim->setProcessChannelMode(QProcess::MergedChannels);
        sim->start(QStringLiteral("ip"),
                   lab.InTerminal(cable, KmBin("kmsim"),
                                  {QStringLiteral("--type"), type, QStringLiteral("--address"),
                                   QStringLiteral("192.168.1.1"), QStringLiteral("--port"), QStringLiteral("80"),
                                   QStringLiteral("--time-scale"), QStringLiteral("0.01"), QStringLiteral("--journal"),
                                   Journal(cable)}));
        ASSERT_TRUE(sim->waitForStarted(5000));
        QString banner;
        while (!banner.contains(QStringLiteral("listening")) && sim->waitForReadyRead(10000))
            banner += QString::fromUtf8(sim->readAll());
        ASSERT_TRUE(banner.contains(QStringLiteral("listening on 192.168.1.1:80"))) << banner.toStdString();
        sims.push_back(std::move(sim));
    }
    QString Journal(int cable) const { return dir.filePath(QStringLiteral("journal-%1.jsonl").arg(cable)); }
    QByteArray JournalText(int cable) const
    {
        QFile f(Journal(cable));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QProcessEnvironment Environment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
        for (const char* name : {"KM_HTTP_PORT", "KM_TIME_SCALE", "KM_USE_ADMIN_ACCOUNT", "KM_USE_USER_ACCOUNT"})
            env.remove(QString::fromLatin1(name));
        return env;
    }
    ProcessRun Kmctl(const QStringList& arguments)
    {
        return RunProcess(QStringLiteral("ip"), lab.InPc(KmBin("kmctl"), arguments), Environment(), dir.path(), 90000);
    }
    // A configuration written to the KMB-2 behind `adapter`: the adapter keeps the terminal's settings.
    ProcessRun Configure(const QString& adapter)
    {
        return Kmctl({QStringLiteral("configure"), QStringLiteral("--adapter"), adapter, QStringLiteral("--type"),
                      QStringLiteral("KMB-2"), QStringLiteral("--choices"), dir.filePath(QStringLiteral("choices.txt")),
                      QStringLiteral("--time-scale"), QStringLiteral("0.01"), QStringLiteral("--json")});
    }
    static QStringList Identify(const QString& adapter, const QString& type)
    {
        return {QStringLiteral("identify"), QStringLiteral("--adapter"), adapter, QStringLiteral("--type"), type,
                QStringLiteral("--time-scale"), QStringLiteral("0.01")};
    }
    QStringList Records(const QString& pattern) const
    {
        return QDir(state.path()).entryList({pattern}, QDir::Files | QDir::System | QDir::Hidden);
    }
    void ExpectKept(const ProcessRun& r, const QString& adapter) const
    {
        ASSERT_EQ(r.status, 0) << r.Out().toStdString() << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        EXPECT_TRUE(o.value(QStringLiteral("ConfigSaved")).toBool()) << r.Out().toStdString();
        EXPECT_EQ(o.value(QStringLiteral("Adapter")).toString(), QStringLiteral("kept"));
        EXPECT_EQ(lab.Addresses(adapter), QStringLiteral("192.168.1.2/24"));
        EXPECT_EQ(Records(QStringLiteral("kept-%1.json").arg(adapter)).size(), 1) << Records("*").join(' ').toStdString();
        EXPECT_TRUE(Records(QStringLiteral("adapter-*.json")).isEmpty());
    }
    void ExpectFirstAdapterAsFound() const
    {
        EXPECT_EQ(lab.Addresses(QStringLiteral("kmlan0")), QStringLiteral("10.9.8.7/24"));
        const QString routes = lab.Routes();
        EXPECT_TRUE(routes.contains(QStringLiteral("default via 10.9.8.1 dev kmlan0"))) << routes.toStdString();
        EXPECT_FALSE(routes.contains(QStringLiteral("192.168.1.0/24 dev kmlan0"))) << routes.toStdString();
        EXPECT_EQ(lab.Resolver(), QString::fromLatin1(kResolver));
    }

    Netns::Lab lab{QStringLiteral("kmkept")};
    QTemporaryDir dir;
    QTemporaryDir state;
    std::vector<std::unique_ptr<QProcess>> sims;
};

// An address of the subnet already on the second adapter: the first is not moved, nothing is sent, and
// the words name the other adapter and its address.
TEST_F(KeptRecordNetns, ASecondAdapterInTheSubnetRefusesTheMove)
{
    StartTerminal(1, QStringLiteral("KMB-RG"));
    ASSERT_TRUE(Netns::Ip({QStringLiteral("-n"), lab.pcNs, QStringLiteral("address"), QStringLiteral("add"),
                           QStringLiteral("192.168.1.50/24"), QStringLiteral("dev"), QStringLiteral("kmlan1")}));
    const QString before = lab.PcNetwork();
    const ProcessRun r = Kmctl(Identify(QStringLiteral("kmlan0"), QStringLiteral("KMB-2")));
    EXPECT_EQ(r.status, 2) << r.Out().toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Другая сетевая карта в подсети терминала"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("kmlan1 с адресом 192.168.1.50/24"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сетевая карта kmlan0 не переведена в подсеть терминала 192.168.1.0/24")))
        << r.err.toStdString();
    EXPECT_EQ(lab.PcNetwork(), before);
    EXPECT_TRUE(JournalText(1).isEmpty()) << "the other cable's terminal was reached: " << JournalText(1).constData();
    EXPECT_TRUE(QDir(state.path()).entryList(QDir::Files).isEmpty());
}

// The kept record outlives the run and the next starts; only `restore --adapter` puts it back, whole.
TEST_F(KeptRecordNetns, AKeptRecordSurvivesRestartsAndComesBackOnRequest)
{
    StartTerminal(0, QStringLiteral("KMB-2"));
    const ProcessRun configured = Configure(QStringLiteral("kmlan0"));
    ExpectKept(configured, QStringLiteral("kmlan0"));
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(configured.err.contains(QStringLiteral("прежние настройки (адрес 10.9.8.7, маска 255.255.255.0, шлюз "
                                                       "10.9.8.1, DNS 10.9.8.53) сохранены, вернуть их: kmctl restore "
                                                       "--adapter kmlan0")))
        << configured.err.toStdString();

    // Later starts: a verb on the other adapter and a plain restore restore stale records, never this one.
    const ProcessRun other = Kmctl(Identify(QStringLiteral("kmlan1"), QStringLiteral("KMB-2")));
    EXPECT_FALSE(other.err.contains(QStringLiteral("kmlan0: restored"))) << other.err.toStdString();
    const ProcessRun listed = Kmctl({QStringLiteral("restore")});
    EXPECT_EQ(listed.status, 0) << listed.Out().toStdString();
    EXPECT_TRUE(listed.Out().contains(QStringLiteral("kmctl restore --adapter kmlan0"))) << listed.Out().toStdString();
    EXPECT_FALSE(listed.Out().contains(QStringLiteral("восстанавливать нечего"))) << listed.Out().toStdString();
    EXPECT_EQ(lab.Addresses(QStringLiteral("kmlan0")), QStringLiteral("192.168.1.2/24"));
    EXPECT_TRUE(lab.Resolver().contains(QStringLiteral("nameserver 192.168.1.1")));
    EXPECT_EQ(Records(QStringLiteral("kept-kmlan0.json")).size(), 1);

    const ProcessRun back =
        Kmctl({QStringLiteral("restore"), QStringLiteral("--adapter"), QStringLiteral("kmlan0")});
    EXPECT_EQ(back.status, 0) << back.Out().toStdString() << back.err.toStdString();
    EXPECT_TRUE(back.Out().contains(QStringLiteral("kmlan0: восстановлены настройки, оставленные с")))
        << back.Out().toStdString();
    ExpectFirstAdapterAsFound();
    EXPECT_TRUE(Records(QStringLiteral("*.json")).isEmpty()) << Records("*").join(' ').toStdString();
    const ProcessRun again =
        Kmctl({QStringLiteral("restore"), QStringLiteral("--adapter"), QStringLiteral("kmlan0")});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.Out().contains(QStringLiteral("у сетевой карты kmlan0 восстанавливать нечего")))
        << again.Out().toStdString();
}

// The adapter a configuration kept in the subnet: kmctl's question is answered no (it takes no --yes for
// this), so the move is refused with the way back named; once that way is taken the run goes on through the
// second cable, to the second terminal.
TEST_F(KeptRecordNetns, TheKeptAdapterIsNamedWithItsWayBackThenTheMoveGoesOn)
{
    StartTerminal(0, QStringLiteral("KMB-2"));
    StartTerminal(1, QStringLiteral("KMB-RG"));
    ExpectKept(Configure(QStringLiteral("kmlan0")), QStringLiteral("kmlan0"));
    if (HasFatalFailure())
        return;
    const QByteArray firstJournal = JournalText(0);

    const ProcessRun refused = Kmctl(Identify(QStringLiteral("kmlan1"), QStringLiteral("KMB-RG")));
    EXPECT_EQ(refused.status, 2) << refused.Out().toStdString() << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Сетевая карта kmlan0 осталась в подсети терминала с адресом "
                                                    "192.168.1.2/24")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("[нет]"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("kmlan0 с адресом 192.168.1.2/24 (вернуть её прежние настройки")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("kmctl restore --adapter kmlan0"))) << refused.err.toStdString();
    EXPECT_EQ(lab.Addresses(QStringLiteral("kmlan1")), QStringLiteral("10.9.9.7/24"));
    EXPECT_EQ(lab.Addresses(QStringLiteral("kmlan0")), QStringLiteral("192.168.1.2/24"));
    EXPECT_TRUE(JournalText(1).isEmpty());
    EXPECT_EQ(JournalText(0), firstJournal) << "the kept cable's terminal was asked again";

    const ProcessRun back = Kmctl({QStringLiteral("restore"), QStringLiteral("--adapter"), QStringLiteral("kmlan0")});
    EXPECT_EQ(back.status, 0) << back.Out().toStdString();
    ExpectFirstAdapterAsFound();
    const ProcessRun identified = Kmctl(Identify(QStringLiteral("kmlan1"), QStringLiteral("KMB-RG")));
    EXPECT_EQ(identified.status, 0) << identified.Out().toStdString() << identified.err.toStdString();
    EXPECT_TRUE(identified.Out().contains(QStringLiteral("KMB-RG"))) << identified.Out().toStdString();
    EXPECT_FALSE(JournalText(1).isEmpty()) << "the second terminal was not reached";
    EXPECT_EQ(JournalText(0), firstJournal) << "the first terminal answered for the second";
    ExpectFirstAdapterAsFound();
    // The second adapter went back at the end of its own run; nothing is left to restore.
    EXPECT_EQ(lab.Addresses(QStringLiteral("kmlan1")), QStringLiteral("10.9.9.7/24"));
    EXPECT_TRUE(Records(QStringLiteral("*.json")).isEmpty()) << Records("*").join(' ').toStdString();
}
// An adapter on DHCP comes back on DHCP from its kept record: its address dynamic again with what is left
// of its lifetime, not made permanent.
TEST_F(KeptRecordNetns, AKeptDhcpAdapterComesBackDynamic)
{
    const QString dev = QStringLiteral("kmlan0");
    ASSERT_TRUE(Netns::Ip({QStringLiteral("-n"), lab.pcNs, QStringLiteral("address"), QStringLiteral("flush"),
                           QStringLiteral("dev"), dev}));
    ASSERT_TRUE(Netns::Ip({QStringLiteral("-n"), lab.pcNs, QStringLiteral("address"), QStringLiteral("add"),
                           QStringLiteral("10.9.8.7/24"), QStringLiteral("dev"), dev, QStringLiteral("valid_lft"),
                           QStringLiteral("3600"), QStringLiteral("preferred_lft"), QStringLiteral("3600")}));
    ASSERT_TRUE(Netns::Ip({QStringLiteral("-n"), lab.pcNs, QStringLiteral("route"), QStringLiteral("add"),
                           QStringLiteral("default"), QStringLiteral("via"), QStringLiteral("10.9.8.1"),
                           QStringLiteral("dev"), dev}));
    StartTerminal(0, QStringLiteral("KMB-2"));
    const ProcessRun configured = Configure(dev);
    ExpectKept(configured, dev);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(configured.err.contains(QStringLiteral("прежние настройки (получение адреса по DHCP"))) << configured.err.toStdString();
    const ProcessRun back = Kmctl({QStringLiteral("restore"), QStringLiteral("--adapter"), dev});
    EXPECT_EQ(back.status, 0) << back.Out().toStdString() << back.err.toStdString();
    ExpectFirstAdapterAsFound();
    const QString details = lab.AddressDetails(dev);
    EXPECT_TRUE(details.contains(QStringLiteral("dynamic"))) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("valid_lft forever"))) << details.toStdString();
}

} // namespace
