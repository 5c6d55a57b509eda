#include "core/update/telnet/RevBTelnetDialogue.h"

namespace {

TelnetAction Act(TelnetAction::Kind kind, const QString& text = QString())
{
    TelnetAction a{kind};
    a.text = text;
    return a;
}

enum Event { LoginPrompt, PasswordPrompt, LoginIncorrect, Prompt, LineBreak, Written, Timeout, MarkerLineEndCr, MarkerLineEndLf };

} // namespace

RevBTelnetDialogue::RevBTelnetDialogue(const QString& password, const QString& firmwareFileName)
    : TelnetDialogue(password)
    , fileName_(firmwareFileName)
{
}

QByteArray RevBTelnetDialogue::CommandLine(const QString& fileName, const QString& host, quint16 port)
{
    return QStringLiteral("tftp -g -t i -f %1 %2 %3\r\n").arg(fileName, host).arg(port).toLatin1();
}

bool RevBTelnetDialogue::Step(TelnetReaction& r)
{
    const bool before = !commandSent_;
    const Hit hit = Earliest({
        {LoginPrompt, "Login: ", before},
        {PasswordPrompt, "Password: ", before},
        {LoginIncorrect, "Login incorrect", before},
        {Prompt, " > ", before || flashStarted_},
        {LineBreak, "\r\n", flashStarted_ && !inMarkerLine_},
        {MarkerLineEndCr, "\r", inMarkerLine_},
        {MarkerLineEndLf, "\n", inMarkerLine_},
        {Written, "Firmware successfully", commandSent_ && !flashStarted_},
        {Timeout, "tftp: timeout", commandSent_ && !flashStarted_},
    });
    if (hit.id < 0)
        return Wait();

    switch (hit.id) {
    case LoginPrompt:
        Answered();
        Send(r, "admin\r\n", QStringLiteral("Telnet Send: admin\n"));
        break;
    case PasswordPrompt:
        Answered();
        SendPassword(r);
        break;
    case LoginIncorrect:
        LoginRefused(r);
        break;
    case Prompt:
    case LineBreak:
        if (flashStarted_) {
            Consume(hit.end);
            Reboot(r, "reboot\r\n", QStringLiteral("Telnet Send: reboot\n"));
            break;
        }
        if (!EndpointReady(r))
            return !r.isEmpty(); // the prompt stays held until the server is bound
        Answered();
        commandSent_ = true;
        {
            const QByteArray line = CommandLine(fileName_, tftpHost_, tftpPort_);
            Send(r, line, QStringLiteral("Telnet Send: ") + QString::fromLatin1(line));
        }
        r << Act(TelnetAction::Kind::Status, QStringLiteral("Загрузка ПО на устройство..."))
          << Act(TelnetAction::Kind::StartUpgradeTimer) << Act(TelnetAction::Kind::CommandSent);
        break;
    case Written:
        // The end of the loader's own line does not count: the reboot waits for its prompt (a command typed
        // before it would be lost) or for a line after it.
        inMarkerLine_ = true;
        Consume(hit.end);
        flashStarted_ = true;
        r << Act(TelnetAction::Kind::Status, QStringLiteral("ПО загружено."))
          << Act(TelnetAction::Kind::FlashStarted);
        break;
    case MarkerLineEndCr:
    case MarkerLineEndLf:
        inMarkerLine_ = false;
        Consume(hit.end + (hit.id == MarkerLineEndCr && held_.mid(hit.end, 1) == "\n" ? 1 : 0));
        break;
    case Timeout:
        Consume(hit.end);
        r << Act(TelnetAction::Kind::Status, QStringLiteral("Ошибка: Не удалось загрузить файлы по TFTP"));
        Fail(r, QStringLiteral("Ошибка загрузки по TFTP"), QStringLiteral("Не удалось загрузить файлы по TFTP."),
             true);
        break;
    }
    return true;
}
