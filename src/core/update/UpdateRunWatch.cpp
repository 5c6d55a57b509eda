// The stall watch: while the terminal works, each stage must make its own progress within its bound.
// Console text never counts: a console that repeats "retrying" or trickles a byte at a time ends in the
// stall box like a silent one.
#include "core/update/UpdateRun.h"

#include "core/Clock.h"
#include "core/diag/Diag.h"
#include "core/update/UpdateRunTexts.h"

#include <limits>

using namespace UpdateRunTexts;

void UpdateRun::WatchFor(Watch stage)
{
    qint64 bound = kPromptBoundMs;
    switch (stage) {
    case Watch::Prompt:
        bound = kPromptBoundMs;
        break;
    case Watch::Request:
        bound = kRequestBoundMs;
        break;
    case Watch::Transfer:
        bound = kTransferBoundMs;
        break;
    case Watch::SilentWork:
        bound = kSilentWorkBoundMs;
        break;
    case Watch::Flash:
        bound = kFlashBoundMs;
        break;
    }
    watch_ = stage;
    deadlines_.Set(Deadline::Watchdog, Now() + bound);
}

void UpdateRun::StopWatch()
{
    deadlines_.Clear(Deadline::Watchdog);
}

void UpdateRun::NoteTftpProgress(const TftpOutput& out)
{
    if (out.finished) {
        // A file delivered: the terminal unpacks or writes it in silence, or asks for the next one.
        served_[out.finished->name] = std::numeric_limits<qint64>::max();
        WatchFor(Watch::SilentWork);
        return;
    }
    if (!tftp_.TransferActive())
        return;
    // Only blocks not delivered before count: a client that starts the same file over and over, or
    // repeats its ACKs, moves nothing on.
    const QString name = tftp_.ServedFileName();
    const qint64 reached = tftp_.FileOffset();
    auto it = served_.find(name);
    if (it == served_.end()) {
        served_[name] = reached;
        WatchFor(Watch::Transfer);
    } else if (reached > it->second) {
        it->second = reached;
        WatchFor(Watch::Transfer);
    }
}

void UpdateRun::Stalled(const Input&)
{
    static const char* const stages[] = {"приглашение консоли", "запрос файла по TFTP", "передача файла по TFTP",
                                         "работа устройства после передачи", "запись ПО"};
    WriteLog(QStringLiteral("Нет хода обновления: ") + QString::fromUtf8(stages[int(watch_)]));
    Fail(kUpdateError, kStallText);
}
