// Time from a status page of nested tables to its laid-out view on page 14's browser, by nesting level:
// the page as the report browser is given it (bounded) and, for comparison, the same page handed to a plain
// QTextBrowser unbounded (the time doubles per level there, so those levels stop at MAX_RAW).
//   QT_QPA_PLATFORM=offscreen build/bin/bench_report_nested_tables [MAX_LEVELS [MAX_RAW]]   (default 50 16)
#include "gui/pages/report/ReportBrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBrowser>
#include <cstdio>
#include <cstdlib>

namespace {

QString Page(int levels)
{
    return QStringLiteral("<html><body>") + QStringLiteral("<table border=1><tr><td>").repeated(levels) +
           QStringLiteral("WAN up") + QStringLiteral("</td></tr></table>").repeated(levels) +
           QStringLiteral("</body></html>");
}

// Shows the page and lays it out as the window does for its first paint.
template <typename Show> qint64 Measure(QTextBrowser& browser, Show show)
{
    QElapsedTimer timer;
    timer.start();
    show();
    browser.document()->setTextWidth(browser.viewport()->width());
    (void)browser.document()->size();
    (void)browser.grab();
    return timer.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int maxLevels = argc > 1 ? std::atoi(argv[1]) : 50;
    const int maxRaw = argc > 2 ? std::atoi(argv[2]) : 16;
    ReportBrowser bounded;
    QTextBrowser raw;
    for (QTextBrowser* b : {static_cast<QTextBrowser*>(&bounded), &raw})
        b->resize(580, 400);
    std::printf("levels  bytes  bounded_ms  unbounded_ms\n");
    for (int levels : {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 30, 40, 50}) {
        if (levels > maxLevels)
            break;
        const QString page = Page(levels);
        const qint64 b = Measure(bounded, [&] { bounded.ShowHtml(page); });
        QString r = QStringLiteral("-");
        if (levels <= maxRaw)
            r = QString::number(Measure(raw, [&] { raw.setHtml(page); }));
        std::printf("%6d %6lld %11lld %13s\n", levels, static_cast<long long>(page.toUtf8().size()),
                    static_cast<long long>(b), qPrintable(r));
        std::fflush(stdout);
    }
    return 0;
}
