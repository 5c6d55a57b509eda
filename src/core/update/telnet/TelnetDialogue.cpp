#include "core/update/telnet/TelnetDialogue.h"

#include "core/diag/PrintableText.h"
#include "core/diag/SecretMask.h"
#include "core/session/Settings.h"
#include "core/update/telnet/OpenWrtTelnetDialogue.h"
#include "core/update/telnet/RevBTelnetDialogue.h"

namespace {

// Longer than any prompt or marker the dialogues look for.
constexpr qsizetype kLongestPattern = 64;
const QByteArray kBlot = QByteArrayLiteral("********");

TelnetAction Act(TelnetAction::Kind kind, const QString& text = QString(), int delayMs = 0)
{
    TelnetAction a{kind};
    a.text = text;
    a.delayMs = delayMs;
    return a;
}

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

qsizetype LineBreakFrom(const QByteArray& text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (IsBreak(text[i]))
            return i;
    return -1;
}

} // namespace

std::unique_ptr<TelnetDialogue> TelnetDialogue::ForType(const QString& devType, const Settings& settings,
                                                        const QString& revBFileName)
{
    if (devType == QLatin1String("KMA-RG"))
        return std::make_unique<OpenWrtTelnetDialogue>(settings.telnetRootPassword);
    if (devType == QLatin1String("KMA-RG:rev.B"))
        return std::make_unique<RevBTelnetDialogue>(settings.telnetAdminPassword, revBFileName);
    return nullptr;
}

TelnetDialogue::TelnetDialogue(const QString& password)
    : password_(password)
    , secret_(password.toLatin1())
{
}

void TelnetDialogue::SetTftpEndpoint(const QString& host, quint16 port)
{
    tftpHost_ = host;
    tftpPort_ = port;
}

void TelnetDialogue::StartOver()
{
    commandSent_ = false;
    flashStarted_ = false;
    finished_ = false;
    bindAsked_ = false;
    flashError_.clear();
    tftpPort_ = 0;
    held_.clear();
    checked_ = 0;
    waitAt_ = -1;
    overflowSaid_ = false;
}

TelnetReaction TelnetDialogue::Receive(const QByteArray& bytes)
{
    TelnetReaction r;
    if (bytes.isEmpty())
        return r;
    LogReceived(r, bytes);
    if (finished_)
        return r;
    held_ += bytes;
    if (held_.size() > kMaxHeldBytes) {
        // A line this long holds no prompt worth waiting for; its ends are kept and joined by a line
        // break, so no marker can be formed across the gap.
        const qsizetype dropped = held_.size() - 2 * kKeptBytes;
        held_ = held_.left(kKeptBytes) + '\n' + held_.right(kKeptBytes);
        checked_ = 0;
        if (!overflowSaid_) {
            overflowSaid_ = true;
            r << Act(TelnetAction::Kind::Log,
                     QStringLiteral("Вывод консоли слишком длинный: пропущено %1 байт из середины").arg(dropped));
        }
    }
    return r;
}

void TelnetDialogue::LogReceived(TelnetReaction& r, const QByteArray& bytes)
{
    logPending_ += bytes;
    // The password is seen through the console's echo of it (a backspace and a star after each character,
    // a NUL between them); a tail that might be its start waits for the bytes that decide it.
    qsizetype held = 0;
    const QByteArray ready = SecretMask::BlotConsole(logPending_, secret_, kBlot, &held);
    logPending_.remove(0, held);
    if (ready.isEmpty())
        return;
    QString text;
    if (ready.size() > kMaxLoggedBytes) {
        const qsizetype half = kMaxLoggedBytes / 2;
        text = PrintableText::Escape(QString::fromLatin1(ready.first(half))) +
               QStringLiteral(" …[пропущено %1 байт]… ").arg(ready.size() - 2 * half) +
               PrintableText::Escape(QString::fromLatin1(ready.last(half)));
    } else {
        text = PrintableText::Escape(QString::fromLatin1(ready));
    }
    r << Act(TelnetAction::Kind::Log, LogPrefix() + text);
}

TelnetReaction TelnetDialogue::Next()
{
    TelnetReaction r;
    while (!finished_ && Step(r)) {
        bool forDriver = false;
        for (const TelnetAction& a : r)
            forDriver |= a.kind != TelnetAction::Kind::Log;
        // The driver carries this out before anything more is read: an answer may change what follows.
        if (forDriver)
            break;
    }
    if (finished_) {
        held_.clear();
        checked_ = 0;
    }
    return r;
}

TelnetReaction TelnetDialogue::Feed(const QByteArray& bytes)
{
    TelnetReaction all = Receive(bytes);
    for (;;) {
        const TelnetReaction r = Next();
        if (r.isEmpty())
            break;
        all += r;
    }
    return all;
}

TelnetDialogue::Hit TelnetDialogue::Earliest(std::initializer_list<Pattern> patterns)
{
    Hit best;
    bool bestWhole = false;
    waitAt_ = -1;
    const qsizetype from = qBound<qsizetype>(0, checked_, held_.size());
    for (const Pattern& p : patterns) {
        if (!p.active || p.text.isEmpty())
            continue;
        qsizetype at = held_.indexOf(p.text, from);
        while (p.lineStart && at > 0 && !IsBreak(held_[at - 1]))
            at = held_.indexOf(p.text, at + 1);
        if (at < 0 || (best.at >= 0 && at >= best.at))
            continue;
        best = Hit{p.id, at, at + p.text.size(), -1};
        bestWhole = p.wholeLine;
    }
    if (best.at >= 0 && bestWhole) {
        best.lineEnd = LineBreakFrom(held_, best.end);
        if (best.lineEnd < 0) {
            // Its line is still coming: nothing after it is acted on before it is complete.
            waitAt_ = best.at;
            return Hit{-1, best.at, best.end, -1};
        }
    }
    return best;
}

bool TelnetDialogue::Wait()
{
    checked_ = waitAt_ >= 0 ? waitAt_ : qMax<qsizetype>(0, held_.size() - kLongestPattern + 1);
    // Whole lines before the point searched are read: only the line being written stays.
    qsizetype cut = -1;
    for (qsizetype i = qMin(checked_, held_.size()) - 1; i >= 0; --i) {
        if (IsBreak(held_[i])) {
            cut = i;
            break;
        }
    }
    if (cut >= 0)
        Consume(cut + 1);
    return false;
}

void TelnetDialogue::Consume(qsizetype end)
{
    end = qBound<qsizetype>(0, end, held_.size());
    held_.remove(0, end);
    checked_ = qMax<qsizetype>(0, checked_ - end);
    if (held_.size() < kKeptBytes)
        overflowSaid_ = false;
}

void TelnetDialogue::Answered()
{
    held_.clear();
    checked_ = 0;
    overflowSaid_ = false;
}

QString TelnetDialogue::Masked(const QByteArray& bytes) const
{
    return QString::fromLatin1(SecretMask::BlotConsole(bytes, secret_, kBlot));
}

QString TelnetDialogue::LineAt(qsizetype at) const
{
    qsizetype start = qBound<qsizetype>(0, at, held_.size());
    while (start > 0 && !IsBreak(held_[start - 1]))
        --start;
    qsizetype end = LineBreakFrom(held_, at);
    if (end < 0)
        end = held_.size();
    return PrintableText::Escape(Masked(held_.mid(start, end - start)).trimmed(), kMaxShownChars);
}

void TelnetDialogue::Send(TelnetReaction& r, const QByteArray& bytes, const QString& logLine) const
{
    TelnetAction send{TelnetAction::Kind::Send};
    send.delayMs = SendPauseMs;
    send.bytes = bytes;
    r << send << Act(TelnetAction::Kind::Log, logLine);
}

void TelnetDialogue::SendPassword(TelnetReaction& r)
{
    TelnetAction send{TelnetAction::Kind::Send};
    send.delayMs = SendPauseMs;
    send.bytes = secret_ + '\n';
    send.secret = true;
    r << send << Act(TelnetAction::Kind::Log, QStringLiteral("Telnet Send: ********\n"))
      << Act(TelnetAction::Kind::LoggedIn);
    bindAsked_ = true;
}

bool TelnetDialogue::EndpointReady(TelnetReaction& r)
{
    if (tftpPort_ != 0)
        return true;
    if (!bindAsked_) {
        bindAsked_ = true;
        r << Act(TelnetAction::Kind::LoggedIn);
    }
    return false;
}

void TelnetDialogue::Reboot(TelnetReaction& r, const QByteArray& command, const QString& logLine)
{
    flashStarted_ = false;
    finished_ = true;
    r << Act(TelnetAction::Kind::StopUpgradeTimer);
    Send(r, command, logLine);
    r << Act(TelnetAction::Kind::Status, QStringLiteral("Устройство перезагружается. Ожидайте ..."))
      << Act(TelnetAction::Kind::StartRestartWait);
    TelnetAction sent{TelnetAction::Kind::RebootSent};
    if (!flashError_.isEmpty()) {
        sent.caption = QStringLiteral("Ошибка обновления");
        sent.text = flashError_;
        r << Act(TelnetAction::Kind::Log, QStringLiteral("Ошибка обновления: ") + flashError_);
    }
    r << sent << Act(TelnetAction::Kind::StopTftpServer, QString(), AfterRebootPauseMs)
      << Act(TelnetAction::Kind::CloseTelnet) << Act(TelnetAction::Kind::DeletePackages);
}

void TelnetDialogue::Fail(TelnetReaction& r, const QString& caption, const QString& text, bool stopWatchdog)
{
    finished_ = true;
    TelnetAction failed{TelnetAction::Kind::Failed};
    failed.caption = caption;
    failed.text = text;
    r << failed;
    if (stopWatchdog)
        r << Act(TelnetAction::Kind::StopUpgradeTimer);
    r << Act(TelnetAction::Kind::CloseTelnet) << Act(TelnetAction::Kind::StopSendBlock)
      << Act(TelnetAction::Kind::StopTftpServer) << Act(TelnetAction::Kind::DeletePackages);
}

void TelnetDialogue::LoginRefused(TelnetReaction& r)
{
    // Answering the next login prompt would send the same refused password again, for ever.
    r << Act(TelnetAction::Kind::Log, QStringLiteral("Терминал не принял пароль telnet"));
    Fail(r, QStringLiteral("Ошибка подключения по Telnet"),
         QStringLiteral("Терминал не принял пароль telnet.\nПроверьте пароль в настройках программы."), false);
}
