#include "gui/DisplayLoss.h"

#include "platform/EventServing.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

#ifdef KM_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {
std::function<int()>& WatchedEnd()
{
    static std::function<int()> end;
    return end;
}
const void* g_owner = nullptr;
QtMessageHandler g_previousHandler = nullptr;
bool g_installed = false;

void EndIfLost()
{
    auto& end = WatchedEnd();
    if (!end || !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread() ||
        !DisplayLoss::Broken())
        return;
    const auto run = std::exchange(end, nullptr);
    // Every event loop would hand the broken connection back to the plug-in, which calls exit() again.
    EventServing::Withhold();
    const int status = run();
    std::fflush(nullptr);
    // Inside exit() already, or about to be: a second exit() is undefined, the rest of the program's
    // teardown needs the display that is gone.
    _exit(status);
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    else
        qt_message_output(type, context, text);
    // The plug-in warns ("The X11 connection broke ...") right before its exit(): end here, before the
    // program's exit handlers take the objects the restore needs.
    if (type == QtWarningMsg || type == QtCriticalMsg)
        EndIfLost();
}
} // namespace

void DisplayLoss::Watch(const void* owner, std::function<int()> end)
{
    g_owner = owner;
    WatchedEnd() = std::move(end);
    if (g_installed)
        return;
    g_installed = true;
    g_previousHandler = qInstallMessageHandler(OnMessage);
    // Where the warning is filtered out (QT_LOGGING_RULES) the exit handlers are the last place left.
    std::atexit(EndIfLost);
}

void DisplayLoss::Unwatch(const void* owner)
{
    if (owner != g_owner)
        return;
    g_owner = nullptr;
    WatchedEnd() = nullptr;
}

bool DisplayLoss::Broken()
{
#ifdef KM_HAVE_XCB
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0;
#else
    return false;
#endif
}
