// Time to read the serial number and MAC address out of hostile information pages of about 1 MB: tens of
// thousands of "Serial Number:" labels whose cells break off, the real values at the very end.
//   build/bin/bench_identity_scan [LABELS]   (default 70000)
#include "core/record/TerminalIdentity.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int labels = argc > 1 ? std::atoi(argv[1]) : 70000;
    const char* pieces[] = {"Serial Number: ", "Serial Number:</td>", "<td>Serial Number:</td><td>A B"};
    const QString tail = QStringLiteral("<td>Serial Number:</td><td>VRN-LAST</td><td>MAC Address:</td>"
                                        "<td>02:4b:4d:00:00:99</td>");
    for (const char* piece : pieces) {
        const QString page = QString::fromUtf8(piece).repeated(labels) + tail;
        QElapsedTimer timer;
        timer.start();
        TerminalIdentity id;
        id.Scan(page, QStringLiteral("/info.html"));
        const qint64 ms = timer.elapsed();
        std::printf("%-32s %7d labels, %8lld bytes: %6lld ms, serial %s\n", piece, labels,
                    static_cast<long long>(page.toUtf8().size()), static_cast<long long>(ms), qPrintable(id.serial));
    }
    return 0;
}
