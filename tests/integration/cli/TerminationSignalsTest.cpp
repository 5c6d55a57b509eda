// A termination signal reaches a scan that never returns to the event loop: the handler itself raises the
// stop that page scans consult, so the scan ends at once and the signal is acted on as an interruption.
#include "platform/TerminationSignals.h"
#include "core/StopRequest.h"
#include "core/record/TerminalIdentity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

TEST(TerminationSignals, TheHandlerRaisesTheStopThatScansConsult)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        TerminationSignals signals;
        ASSERT_TRUE(signals.Installed());
        EXPECT_FALSE(StopRequest::Raised()) << "a new run starts unstopped";
        int told = 0;
        QObject::connect(&signals, &TerminationSignals::Requested, [&told](int n) { told = n; });
        ASSERT_EQ(::raise(number), 0);
        // Before any event is processed, as within a long scan.
        EXPECT_TRUE(StopRequest::Raised());
        TerminalIdentity id;
        id.Scan(QStringLiteral("Serial Number: ").repeated(70000) +
                    QStringLiteral("<td>Serial Number:</td><td>SN1</td>"),
                QStringLiteral("/info.html"));
        EXPECT_TRUE(id.serial.isEmpty());
        QElapsedTimer t;
        t.start();
        while (told == 0 && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(told, number);
    }
    StopRequest::Clear();
}
