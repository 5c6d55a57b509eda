#include "platform/EventServing.h"

#include <QCoreApplication>
#include <atomic>

namespace {
std::atomic<bool> g_withheld{false};
}

void EventServing::Serve(int maxMs)
{
    if (g_withheld.load() || !QCoreApplication::instance())
        return;
    if (maxMs < 0)
        QCoreApplication::processEvents();
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
}

void EventServing::Withhold()
{
    g_withheld = true;
}

bool EventServing::Withheld()
{
    return g_withheld.load();
}
