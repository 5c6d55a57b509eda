#include "platform/TerminationSignals.h"
#include "core/StopRequest.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_fds[2] = {-1, -1};
std::atomic<int> g_pending{0};
struct sigaction g_previous[3];
const int g_signals[3] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int number)
{
    const int saved = errno;
    if (g_pending.fetch_add(1) >= 2) {
        // Asked three times and still not done: give up on the restore.
        signal(number, SIG_DFL);
        raise(number);
    }
    StopRequest::Raise();
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = write(g_fds[0], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (g_fds[0] >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return;
    notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Read);
    for (int i = 0; i < 3; ++i) {
        struct sigaction action
        {
        };
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(g_signals[i], &action, &g_previous[i]);
    }
    g_pending = 0;
    StopRequest::Clear();
    installed_ = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!installed_)
        return;
    for (int i = 0; i < 3; ++i)
        sigaction(g_signals[i], &g_previous[i], nullptr);
    delete notifier_;
    close(g_fds[0]);
    close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void TerminationSignals::Read()
{
    char byte = 0;
    while (read(g_fds[1], &byte, 1) == 1)
        Q_EMIT Requested(int(byte));
}
