// The bench view driven as a technician drives it, for bench/view_cables.sh: the adapters named are
// checked, the choices file given, continuous mode when more than one terminal per cable is wanted, and
// "Старт"; once the record holds a line for every terminal the view is closed (its question answered
// yes), which ends the work and brings the adapters back. Runs on Qt's offscreen platform, inside the
// network namespace whose adapters it is to use.
//   bench_view_cables --record FILE --choices FILE --terminals N --adapter IF [--adapter IF ...]
// Prints "RESULT CABLES WALL_SECONDS CPU_SECONDS LINES": the wall time from "Старт" to the last line, and
// the processor time of the window's own process over it (the kmctl processes not counted).
#include "core/Dialogs.h"
#include "gui/benchview/TBenchView.h"
#include "core/record/ProvisionRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <sys/resource.h>

namespace {

class Yes : public DialogSink
{
public:
    void Message(const QString& caption, const QString& text, Icon) override
    {
        QTextStream(stderr) << caption << ": " << text << Qt::endl;
    }
    bool Question(const QString&, const QString&, bool) override { return true; }
};

double CpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

int Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const auto r = ProvisionRecord::FromJson(line);
        n += r && r->outcome != ProvisionRecord::Outcome::Skipped;
    }
    return n;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions(
        {{QStringLiteral("record"), QStringLiteral("record file"), QStringLiteral("FILE")},
         {QStringLiteral("choices"), QStringLiteral("choices file"), QStringLiteral("FILE")},
         {QStringLiteral("terminals"), QStringLiteral("per cable"), QStringLiteral("N"), QStringLiteral("1")},
         {QStringLiteral("adapter"), QStringLiteral("adapter"), QStringLiteral("IF")}});
    parser.process(app);
    const QStringList adapters = parser.values(QStringLiteral("adapter"));
    const int perCable = parser.value(QStringLiteral("terminals")).toInt();
    const QString record = parser.value(QStringLiteral("record"));
    QTextStream err(stderr);
    if (adapters.isEmpty() || perCable < 1 || record.isEmpty()) {
        err << "usage: bench_view_cables --record FILE --choices FILE --terminals N --adapter IF..." << Qt::endl;
        return 2;
    }
    Yes dialogs;
    TBenchView view(dialogs, QStringLiteral("KMB-RG"), record);
    view.RefreshAdapters();
    int checked = 0;
    for (int i = 0; i < view.SetupList()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = view.SetupList()->topLevelItem(i);
        if (adapters.contains(item->data(TBenchView::SetAdapter, Qt::UserRole).toString())) {
            item->setCheckState(TBenchView::SetAdapter, Qt::Checked);
            ++checked;
        }
    }
    if (checked != adapters.size()) {
        err << "not every adapter named is listed" << Qt::endl;
        return 1;
    }
    if (parser.isSet(QStringLiteral("choices"))) {
        view.ChoicesRadio()->setChecked(true);
        view.ChoicesEdit()->setText(parser.value(QStringLiteral("choices")));
    }
    view.ContinuousBox()->setChecked(perCable > 1);
    view.show();
    const int want = perCable * int(adapters.size());
    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    double wall = 0, cpu = 0;
    int lines = 0;
    if (!view.StartClick())
        return 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        lines = Lines(record);
        if (lines >= want && wall == 0) {
            wall = double(clock.elapsed()) / 1000.0;
            cpu = CpuSeconds() - cpuBefore;
            view.close();
        }
        if (!view.Running() && !view.isVisible())
            app.quit();
        else if (!view.Running() && wall == 0) {
            err << "the work ended with " << lines << " of " << want << " lines" << Qt::endl;
            app.exit(1);
        }
    });
    poll.start(100);
    const int status = app.exec();
    QTextStream(stdout) << "RESULT " << adapters.size() << ' ' << wall << ' ' << cpu << ' ' << lines << Qt::endl;
    return status != 0 || lines < want ? 1 : 0;
}
