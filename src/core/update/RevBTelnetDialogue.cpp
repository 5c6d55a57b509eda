#include "update/RevBTelnetDialogue.h"

namespace {

TelnetAction Act(TelnetAction::Kind kind, const QString& text = QString())
{
    TelnetAction a{kind};
    a.text = text;
    return a;
}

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

TelnetReaction RevBTelnetDialogue::Feed(const QByteArray& chunk)
{
    TelnetReaction r;
    r << Act(TelnetAction::Kind::Log, LogText(chunk));
    if (finished_ || LoginRefused(r, chunk))
        return r;

    if (chunk.contains("Login: ")) {
        Send(r, "admin\r\n", QStringLiteral("Telnet Send: admin\n"));
    } else if (chunk.contains("Password: ")) {
        SendPassword(r);
    } else if (chunk.contains(" > ") && !commandSent_) {
        commandSent_ = true;
        const QByteArray line = CommandLine(fileName_, tftpHost_, tftpPort_);
        Send(r, line, QStringLiteral("Telnet Send: ") + QString::fromLatin1(line));
        r << Act(TelnetAction::Kind::Status, QStringLiteral("Загрузка ПО на устройство..."))
          << Act(TelnetAction::Kind::StartUpgradeTimer) << Act(TelnetAction::Kind::CommandSent);
    } else if (flashStarted_ && (chunk.contains(" > ") || chunk.contains("\r\n"))) {
        Reboot(r, "reboot\r\n", QStringLiteral("Telnet Send: reboot\n"));
    } else {
        if (chunk.contains("Firmware successfully")) {
            r << Act(TelnetAction::Kind::Status, QStringLiteral("ПО загружено."))
              << Act(TelnetAction::Kind::FlashStarted);
            flashStarted_ = true;
        }
        if (chunk.contains("tftp: timeout")) {
            r << Act(TelnetAction::Kind::Status, QStringLiteral("Ошибка: Не удалось загрузить файлы по TFTP"));
            Fail(r, QStringLiteral("Ошибка загрузки по TFTP"), QStringLiteral("Не удалось загрузить файлы по TFTP."),
                 true);
        }
    }
    return r;
}
