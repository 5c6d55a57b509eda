// A technician's walk through the demo, as the README tells a new user: the wizard runs in the demo PC
// namespace, configures a KMB-RG through its virtual cable, goes back to the start page and does the same
// for a KMA-RG. Page 5 names each terminal in hand; closing puts the last cable back; the host's own
// network is never touched. Root only.
#include "Netns.h"
#include "ProcessRun.h"
#include "platform/RealClock.h"
#include "RecordingDialogs.h"
#include "gui/pages/adapter/TFPage3.h"
#include "gui/TMDialog.h"
#include "core/session/Session.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <unistd.h>

namespace {

// The process id keeps runs at the same time apart, and the remainder holds it to four digits: pid
// 123456 gives kmdw3456. The longest cable name, such as kmdw3456-kmbrg, is then 14 characters,
// within the 15 that Linux allows an interface name. The result is the same at each call within
// one process, but differs in the child.
QString Prefix()
{
    return QStringLiteral("kmdw%1").arg(getpid() % 10000);
}

// Output to a pipe is buffered in blocks, so without the flush the lines printed before a crash
// would be lost and the parent could not tell which page was reached.
void Say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The wizard inside the demo PC: the user's clicks, one line of output per page reached.
int WalkChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramTimeScale(0.01);
    // The child has a process id of its own, so calling Prefix() here would give names that no
    // cable has. The parent passes its prefix in the environment instead.
    const QString prefix = qEnvironmentVariable("KM_DEMO_PREFIX");
    Session session;
    RecordingDialogs dialogs;
    TMDialog window(session, &dialogs);
    window.FormCreate();
    window.show();
    const QList<std::pair<QString, QString>> walk = {{QStringLiteral("KMB-RG"), prefix + QStringLiteral("-kmbrg")},
                                                     {QStringLiteral("KMA-RG"), prefix + QStringLiteral("-kmarg")}};
    // Both passes use the same window and session, so anything left over from the KMB-RG is still
    // there when the KMA-RG is identified.
    for (const auto& [type, cable] : walk) {
        auto* combo = window.findChild<QComboBox*>(QStringLiteral("ComboBoxDevice"));
        combo->setCurrentIndex(combo->findText(type));
        // Qt emits activated() for a user's choice but not for setCurrentIndex(), so the signal is
        // sent by hand to let the page react as it would to a click.
        Q_EMIT combo->activated(combo->currentIndex());
        window.FMainPage1BtnConfigClick();
        window.BtnNextClick(); // page 2
        window.GoToPage(3, false);
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("Device"));
        const auto rows = list->findItems(cable, Qt::MatchExactly, 1);
        Say(QStringLiteral("page3 %1 rows=%2").arg(type).arg(list->topLevelItemCount()));
        // The row count is printed before this exit, so a missing cable leaves both status 4 and
        // the number of adapters listed for the parent to report.
        if (rows.isEmpty())
            return 4;
        list->setCurrentItem(rows.first());
        static_cast<TFPage3*>(window.Page(3))->DeviceDblClick();
        window.BtnNextClick();
        Say(QStringLiteral("page4 %1 %2").arg(type, window.findChild<QLabel*>(QStringLiteral("MainResLabel"))->text()));
        window.BtnNextClick();
        Say(QStringLiteral("page5 %1 %2 %3")
                .arg(type, window.findChild<QLabel*>(QStringLiteral("DevText"))->text(),
                     window.findChild<QLabel*>(QStringLiteral("VersionText"))->text()));
        window.GoToPage(0, true);
    }
    window.close();
    Say(QStringLiteral("closed %1 boxes=%2")
            .arg(window.findChild<QLabel*>(QStringLiteral("MainResLabel"))->text())
            .arg(dialogs.boxes.join(QLatin1Char(';'))));
    return 0;
}

ProcessRun Exec(const QStringList& command, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return RunProcess(command.first(), command.mid(1), env, {}, 120000);
}

} // namespace

class DemoWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoTerminalsOneAfterTheOtherThroughTheirCables()
    {
        if (QString why; !Netns::Available(why))
            QSKIP(qPrintable(QStringLiteral("the virtual cables cannot be made here: ") + why));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_DEMO_PREFIX"), Prefix());
        env.insert(QStringLiteral("KM_BIN_DIR"), QStringLiteral(KM_BIN_DIR));
        env.insert(QStringLiteral("KM_DEMO_JOURNALS"), QDir::tempPath() + QStringLiteral("/") + Prefix());
        const QString script = QStringLiteral(KM_SOURCE_DIR "/scripts/demo-cables.sh");
        // Taken before the script runs, so the comparisons at the end cover what making the cables
        // did to the host as well as the wizard's own work.
        const QString host = Netns::HostNetwork();
        const ProcessRun up = Exec({QStringLiteral("bash"), script, QStringLiteral("up")}, env);
        if (up.status != 0)
            QSKIP(qPrintable(QStringLiteral("the cables cannot be made here: ") + up.err));
        const QString pc = Prefix() + QStringLiteral("-pc");
        const auto cableAddress = [&](const QString& cable) {
            return Netns::Exec(pc, {QStringLiteral("ip"), QStringLiteral("-o"), QStringLiteral("-4"),
                                    QStringLiteral("address"), QStringLiteral("show"), QStringLiteral("dev"), cable})
                .section(QStringLiteral("inet "), 1)
                .section(QLatin1Char(' '), 0, 0);
        };
        const QString kma = Prefix() + QStringLiteral("-kmarg");
        const QString kmaBefore = cableAddress(kma);
        const QString kmb = Prefix() + QStringLiteral("-kmbrg");
        const QString kmbBefore = cableAddress(kmb);

        env.insert(QStringLiteral("KM_NETNS_CHILD"), QStringLiteral("demo-walk"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const ProcessRun walk = Exec({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), pc,
                               QCoreApplication::applicationFilePath()},
                              env);
        // Everything inside the namespaces is read before "down" removes them. The checks come
        // after it, because a failing QVERIFY or QCOMPARE returns at once and would leave the
        // cables on the machine.
        const QString hostDuring = Netns::HostNetwork();
        const QString kmaAfter = cableAddress(kma);
        const QString kmbAfter = cableAddress(kmb);
        Exec({QStringLiteral("bash"), script, QStringLiteral("down")}, env);
        const QString left = Netns::Named(Prefix()).join(QLatin1Char(' '));

        QVERIFY2(walk.status == 0, qPrintable(walk.Out() + walk.err));
        const QStringList lines = walk.Out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // value() gives an empty string for a line the child never printed, so a short output
        // fails the comparison instead of going past the end of the list. Both passes expect six
        // rows, so the adapter list must not grow on the second visit.
        QCOMPARE(lines.value(0), QStringLiteral("page3 KMB-RG rows=6"));
        QCOMPARE(lines.value(1), QStringLiteral("page4 KMB-RG Изменены (KMB-RG)"));
        QVERIFY2(lines.value(2).startsWith(QStringLiteral("page5 KMB-RG KMB-RG")), qPrintable(lines.value(2)));
        QCOMPARE(lines.value(3), QStringLiteral("page3 KMA-RG rows=6"));
        QCOMPARE(lines.value(4), QStringLiteral("page4 KMA-RG Изменены (KMA-RG)"));
        // The KMA-RG is named as itself, not as the KMB-RG identified before it.
        QVERIFY2(lines.value(5).startsWith(QStringLiteral("page5 KMA-RG KMA-RG")), qPrintable(lines.value(5)));
        QVERIFY2(lines.value(6).startsWith(QStringLiteral("closed Восстановлены")), qPrintable(lines.value(6)));
        // The KMB's cable came back when the KMA's was moved, the KMA's when the window closed.
        QVERIFY(!kmaBefore.isEmpty());
        // Comparing the addresses proves something because the one read at the start is known not
        // to be empty: two failed readings would also be equal.
        QCOMPARE(kmaAfter, kmaBefore);
        QCOMPARE(kmbAfter, kmbBefore);
        QCOMPARE(hostDuring, host);
        QCOMPARE(Netns::HostNetwork(), host);
        QVERIFY2(!left.contains(Prefix()), qPrintable(left));
    }
};

// The variable is looked at first, so the copy started in the namespace walks the wizard instead
// of running the tests and starting yet another copy. The parent needs its QApplication too, since
// applicationFilePath() works only once one exists.
int main(int argc, char** argv)
{
    if (qgetenv("KM_NETNS_CHILD") == "demo-walk")
        return WalkChild(argc, argv);
    QApplication app(argc, argv);
    DemoWalkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DemoWalkTest.moc"
