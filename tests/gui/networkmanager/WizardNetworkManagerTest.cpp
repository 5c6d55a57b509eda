// The wizard as a desktop user (nobody) on an adapter a real NetworkManager holds: page 4 moves the
// adapter through the daemon, page 5 identifies the terminal behind the cable, closing the window puts the
// link back as the stored profile has it, and the profile itself never changes. A user the daemon refuses
// is told so on page 4 before anything changes.
#include "NmLab.h"
#include "ProcessRun.h"
#include "platform/RealClock.h"
#include "RecordingDialogs.h"
#include "gui/pages/adapter/TFPage3.h"
#include "gui/TMDialog.h"
#include "core/session/Session.h"
#include "core/session/StartPageLogic.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/stat.h>

namespace {

// The wizard in the PC namespace: pages 3 and 4 on the cable, a pause for the test to look at the link,
// then page 5 and the close. Prints each step's outcome.
int WizardChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramTimeScale(0.01);
    Session session;
    RecordingDialogs dialogs;
    TMDialog window(session, &dialogs);
    if (!window.FormCreate())
        return 3;
    StartPageLogic(session, nullptr).SelectType(QStringLiteral("KMB-RG"));
    window.show();
    window.FMainPage1BtnConfigClick();
    window.GoToPage(3, false);
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("Device"));
    // With NetworkManager the row names its connection: "kmwired (kmlan0)".
    const auto rows = tree->findItems(QString::fromLatin1(NmLab::PcIf), Qt::MatchContains, 1);
    if (rows.isEmpty()) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            std::printf("listed %s\n", qPrintable(tree->topLevelItem(i)->text(1)));
        std::printf("page %d, no cable listed\nboxes %s\n", session.CurPage,
                    qPrintable(dialogs.boxes.join(QStringLiteral(" / "))));
        return 4;
    }
    tree->setCurrentItem(rows.first());
    static_cast<TFPage3*>(window.Page(3))->DeviceDblClick();
    window.BtnNextClick();
    const auto label = [&](const char* name) { return window.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
    const auto boxes = [&] { return dialogs.boxes.join(QStringLiteral(" / ")).replace(QLatin1Char('\n'), u' '); };
    std::printf("page %d changed %s / %s\nboxes %s\n", session.CurPage, qPrintable(label("MainResLabel")),
                qPrintable(label("DnsResLabel")), qPrintable(boxes()));
    std::fflush(stdout);
    // The test looks at the link while the wizard waits on page 4.
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin))
        return 5;
    // On as the user would: only where the wizard offers the way on.
    if (session.CurPage == 4 && !window.findChild<QPushButton*>(QStringLiteral("BtnNext"))->isHidden())
        window.BtnNextClick();
    std::printf("page %d terminal %s\n", session.CurPage, session.Device ? qPrintable(session.Device->Name) : "none");
    window.close();
    std::printf("exited %s / %s\n", qPrintable(label("MainResLabel")), qPrintable(label("DnsResLabel")));
    std::fflush(stdout);
    return 0;
}

// The wizard's next start after a run was killed: it asks, restores, and tells.
int StartupChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramTimeScale(0.01);
    Session session;
    RecordingDialogs dialogs;
    TMDialog window(session, &dialogs);
    if (!window.FormCreate())
        return 3;
    std::printf("boxes %s\nrestored %s / %s\n",
                qPrintable(dialogs.boxes.join(QStringLiteral(" / ")).replace(QLatin1Char('\n'), u' ')),
                qPrintable(window.findChild<QLabel*>(QStringLiteral("MainResLabel"))->text()),
                qPrintable(window.findChild<QLabel*>(QStringLiteral("DnsResLabel"))->text()));
    std::fflush(stdout);
    return 0;
}

} // namespace

class WizardNetworkManagerTest : public QObject
{
    Q_OBJECT

    // The argument list of `ip` that runs this program as nobody in the lab's PC namespace, as `role`.
    static QStringList AsNobody(NmLab& lab, const QString& home, const char* role)
    {
        return lab.InPc(QStringLiteral("setpriv"),
                        QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                    QStringLiteral("--clear-groups"), QStringLiteral("env"), QStringLiteral("-i"),
                                    QStringLiteral("--chdir=") + home,
                                    QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                                    QStringLiteral("HOME=") + home, QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                    QStringLiteral("KM_STATE_DIR=") + home + QStringLiteral("/state"),
                                    QStringLiteral("KM_NM_CHILD=") + QLatin1String(role)} +
                            lab.Environment() + QStringList{QCoreApplication::applicationFilePath()});
    }

    // Runs the wizard as nobody in the lab's PC namespace; `atPage4` is called while it waits there and
    // returns false to kill it there.
    QString RunWizard(NmLab& lab, const QString& home, const std::function<bool(const QString&)>& atPage4)
    {
        QProcess child;
        child.start(QStringLiteral("ip"), AsNobody(lab, home, "wizard"));
        if (!child.waitForStarted(5000))
            return QStringLiteral("not started");
        QString out;
        while (!out.contains(QStringLiteral("boxes")) && child.waitForReadyRead(60000))
            out += QString::fromUtf8(child.readAllStandardOutput());
        while (!out.endsWith(u'\n') && child.waitForReadyRead(5000))
            out += QString::fromUtf8(child.readAllStandardOutput());
        if (!atPage4(out)) {
            // "ip netns exec" and setpriv run the wizard in their own process: the signal reaches it.
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(5000);
            return out + QStringLiteral("killed");
        }
        child.write("go\n");
        child.closeWriteChannel();
        if (!child.waitForFinished(90000))
            child.kill();
        child.waitForFinished(5000);
        return out + QString::fromUtf8(child.readAllStandardOutput()) +
               QString::fromUtf8(child.readAllStandardError()) + QStringLiteral("exit ") +
               QString::number(child.exitCode());
    }

    std::unique_ptr<NmLab> StartLab(NmLab::Options options)
    {
        if (const QString why = NmLab::Unavailable(); !why.isEmpty()) {
            skip = QStringLiteral("NetworkManager tests skipped: ") + why;
            return nullptr;
        }
        const QString self = QCoreApplication::applicationFilePath();
        if (RunProcess(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), QStringLiteral("test"), QStringLiteral("-x"), self})
                .status != 0) {
            skip = QStringLiteral("a normal user cannot run ") + self + QStringLiteral(" from here");
            return nullptr;
        }
        auto lab = std::make_unique<NmLab>(options);
        QString why;
        if (!lab->Start(why)) {
            failure = why;
            return nullptr;
        }
        return lab;
    }

    bool StartTerminal(NmLab& lab, QProcess& sim)
    {
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(QStringLiteral("ip"),
                  QStringList{QStringLiteral("netns"), QStringLiteral("exec"), lab.termNs, KmBin("kmsim"),
                              QStringLiteral("--type"), QStringLiteral("KMB-RG"), QStringLiteral("--address"),
                              QStringLiteral("192.168.1.1"), QStringLiteral("--port"), QStringLiteral("80")});
        QString banner;
        while (sim.waitForStarted(5000) && !banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
            banner += QString::fromUtf8(sim.readAll());
        return banner.contains(QStringLiteral("listening on 192.168.1.1:80"));
    }

    QString skip, failure;

private Q_SLOTS:
    void pageFourMovesTheAdapterPageFiveIdentifiesAndTheCloseRestores()
    {
        const auto lab = StartLab({});
        if (!lab && !skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(lab, qPrintable(failure));
        QProcess sim;
        QVERIFY(StartTerminal(*lab, sim));
        QTemporaryDir home;
        QCOMPARE(chmod(QFile::encodeName(home.path()).constData(), 0777), 0);
        const QString addresses = lab->Addresses();
        const QString routes = lab->Routes();
        const QString profile = lab->StoredProfile();
        const QByteArray keyfile = lab->Keyfile();
        QString atPage4;
        const QString out = RunWizard(*lab, home.path(), [&](const QString&) {
            atPage4 =
                lab->Addresses() + QStringLiteral(" | ") +
                QDir(home.filePath(QStringLiteral("state"))).entryList({QStringLiteral("adapter-*.json")}).join(u' ');
            return true;
        });
        sim.terminate();
        sim.waitForFinished(5000);
        QVERIFY2(out.contains(QStringLiteral("page 4 changed Изменены (KMB-RG) / Изменены (KMB-RG)")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("boxes \n")), qPrintable(out));
        // On page 4 the link is in the terminal's subnet and the record of the way back is on disk.
        QCOMPARE(atPage4, QStringLiteral("192.168.1.2/24 | adapter-kmlan0.json"));
        QVERIFY2(out.contains(QStringLiteral("page 5 terminal KMB-RG")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("exited Восстановлены / Восстановлены")), qPrintable(out));
        QVERIFY2(out.endsWith(QStringLiteral("exit 0")), qPrintable(out));
        QCOMPARE(lab->Addresses(), addresses);
        QCOMPARE(lab->Routes(), routes);
        QCOMPARE(lab->StoredProfile(), profile);
        QCOMPARE(lab->Keyfile(), keyfile);
        QVERIFY(QDir(home.filePath(QStringLiteral("state"))).entryList({QStringLiteral("adapter-*.json")}).isEmpty());
    }

    // Killed on page 4, the wizard leaves the running device changed and the profile as it was; its next
    // start asks, and puts the link back from the daemon's profile.
    void aWizardKilledOnPageFourIsPutBackByItsNextStart()
    {
        const auto lab = StartLab({});
        if (!lab && !skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(lab, qPrintable(failure));
        QProcess sim;
        QVERIFY(StartTerminal(*lab, sim));
        QTemporaryDir home;
        QCOMPARE(chmod(QFile::encodeName(home.path()).constData(), 0777), 0);
        const QString addresses = lab->Addresses();
        const QString routes = lab->Routes();
        const QString profile = lab->StoredProfile();
        const QByteArray keyfile = lab->Keyfile();
        const QString out = RunWizard(*lab, home.path(), [](const QString&) { return false; });
        sim.terminate();
        sim.waitForFinished(5000);
        QVERIFY2(out.contains(QStringLiteral("page 4 changed Изменены (KMB-RG)")) &&
                     out.endsWith(QStringLiteral("killed")),
                 qPrintable(out));
        QCOMPARE(lab->Addresses(), QStringLiteral("192.168.1.2/24"));
        QCOMPARE(lab->Keyfile(), keyfile);
        QCOMPARE(lab->StoredProfile(), profile);

        const ProcessRun next = RunProcess(QStringLiteral("ip"), AsNobody(*lab, home.path(), "startup"), {}, {}, 60000);
        QVERIFY2(next.Out().contains(QStringLiteral("Восстановить настройки kmlan0, сохранённые")),
                 qPrintable(next.Out()));
        QVERIFY2(next.Out().contains(QStringLiteral("restored Восстановлены / Восстановлены")), qPrintable(next.Out()));
        QCOMPARE(lab->Addresses(), addresses);
        QCOMPARE(lab->Routes(), routes);
        QCOMPARE(lab->StoredProfile(), profile);
        QCOMPARE(lab->Keyfile(), keyfile);
        QVERIFY(QDir(home.filePath(QStringLiteral("state"))).entryList({QStringLiteral("adapter-*.json")}).isEmpty());
    }

    void aUserTheDaemonRefusesIsToldOnPageFourBeforeAnyChange()
    {
        const auto lab = StartLab({NmLab::Profile::Static, true});
        if (!lab && !skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(lab, qPrintable(failure));
        QProcess sim;
        QVERIFY(StartTerminal(*lab, sim));
        QTemporaryDir home;
        QCOMPARE(chmod(QFile::encodeName(home.path()).constData(), 0777), 0);
        const QString addresses = lab->Addresses();
        const QByteArray keyfile = lab->Keyfile();
        QString atPage4;
        const QString out = RunWizard(*lab, home.path(), [&](const QString&) {
            atPage4 = lab->Addresses();
            return true;
        });
        sim.terminate();
        sim.waitForFinished(5000);
        QVERIFY2(out.contains(QStringLiteral("page 4 changed Сбой изменения настроек")), qPrintable(out));
        for (const char* words : {"Недостаточно прав", "network-control", "pkexec", "kmlan0"})
            QVERIFY2(out.contains(QString::fromUtf8(words)), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("не отвечает")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("page 4 terminal none")), qPrintable(out));
        QCOMPARE(atPage4, addresses);
        QCOMPARE(lab->Addresses(), addresses);
        QCOMPARE(lab->Keyfile(), keyfile);
        QVERIFY(QDir(home.filePath(QStringLiteral("state"))).entryList(QDir::Files).isEmpty());
    }
};

int main(int argc, char** argv)
{
    if (qgetenv("KM_NM_CHILD") == "wizard")
        return WizardChild(argc, argv);
    if (qgetenv("KM_NM_CHILD") == "startup")
        return StartupChild(argc, argv);
    QApplication app(argc, argv);
    WizardNetworkManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WizardNetworkManagerTest.moc"
