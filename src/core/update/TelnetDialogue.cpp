#include "update/TelnetDialogue.h"

#include "session/Settings.h"
#include "update/OpenWrtTelnetDialogue.h"
#include "update/RevBTelnetDialogue.h"

namespace {

TelnetAction Act(TelnetAction::Kind kind, const QString& text = QString(), int delayMs = 0)
{
    TelnetAction a{kind};
    a.text = text;
    a.delayMs = delayMs;
    return a;
}

} // namespace

// The type must match exactly, case included. The caller has to handle nullptr, and revBFileName
// is used by the rev.B dialogue alone.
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
{
}

// A non-zero port is what EndpointReady takes as "bound"; with port 0 the dialogue goes on
// waiting.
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
    flashError_.clear();
    tftpPort_ = 0;
}

QString TelnetDialogue::LogText(const QByteArray& chunk) const
{
    QString text = QString::fromLatin1(chunk);
    if (!password_.isEmpty())
        text.replace(password_, QStringLiteral("********"));
    return text;
}

void TelnetDialogue::Send(TelnetReaction& r, const QByteArray& bytes, const QString& logLine) const
{
    TelnetAction send{TelnetAction::Kind::Send};
    // The pause belongs to the send; the log line behind it follows without a further one.
    send.delayMs = SendPauseMs;
    send.bytes = bytes;
    r << send << Act(TelnetAction::Kind::Log, logLine);
}

void TelnetDialogue::SendPassword(TelnetReaction& r)
{
    TelnetAction send{TelnetAction::Kind::Send};
    send.delayMs = SendPauseMs;
    send.bytes = password_.toLatin1() + '\n';
    send.secret = true;
    r << send << Act(TelnetAction::Kind::Log, QStringLiteral("Telnet Send: ********\n"))
      << Act(TelnetAction::Kind::LoggedIn);
}

void TelnetDialogue::Reboot(TelnetReaction& r, const QByteArray& command, const QString& logLine)
{
    // FlashStarted() turns false as soon as the reboot is queued, before the driver has sent the
    // command.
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
    // The pause sits on StopTftpServer and so delays the closing and deleting behind it too, while
    // RebootSent is reported without waiting for it.
    r << sent << Act(TelnetAction::Kind::StopTftpServer, QString(), AfterRebootPauseMs)
      << Act(TelnetAction::Kind::CloseTelnet) << Act(TelnetAction::Kind::DeletePackages);
}

// Failed goes first and no action here carries a delay, so the box does not wait for the release.
// stopWatchdog adds the StopUpgradeTimer action for callers whose watchdog may be running.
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

bool TelnetDialogue::LoginRefused(TelnetReaction& r, const QByteArray& chunk)
{
    // Answering the next login prompt would send the same refused password again, for ever.
    if (!chunk.contains("Login incorrect"))
        return false;
    r << Act(TelnetAction::Kind::Log, QStringLiteral("Терминал не принял пароль telnet"));
    Fail(r, QStringLiteral("Ошибка подключения по Telnet"),
         QStringLiteral("Терминал не принял пароль telnet.\nПроверьте пароль в настройках программы."), false);
    return true;
}

QString TelnetDialogue::LineWith(const QByteArray& chunk, const QByteArray& marker)
{
    const qsizetype at = chunk.indexOf(marker);
    if (at < 0)
        return QString();
    qsizetype start = at;
    while (start > 0 && chunk[start - 1] != '\n' && chunk[start - 1] != '\r')
        --start;
    qsizetype end = at + marker.size();
    while (end < chunk.size() && chunk[end] != '\n' && chunk[end] != '\r')
        ++end;
    return QString::fromLatin1(chunk.mid(start, end - start)).trimmed();
}
