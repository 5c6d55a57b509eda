#include "core/update/telnet/OpenWrtTelnetDialogue.h"

#include <QRegularExpression>

namespace {

TelnetAction Act(TelnetAction::Kind kind, const QString& text = QString())
{
    TelnetAction a{kind};
    a.text = text;
    return a;
}

enum Event {
    LoginPrompt,
    PasswordPrompt,
    LoginIncorrect,
    ShellPrompt,
    Upgrading,
    UnpackError,
    IncorrectCrc,
    KernelMissing,
    FilesystemMissing,
    VersionRefusal,
    FlashError,
};

} // namespace

OpenWrtTelnetDialogue::OpenWrtTelnetDialogue(const QString& password)
    : TelnetDialogue(password)
{
}

QByteArray OpenWrtTelnetDialogue::CommandLine(const QString& host, quint16 port)
{
    return QStringLiteral("uci set system.telnet.lan=0 && uci commit && save && tftp -g -r upgrader.tgz -l "
                          "/tmp/upgrader.tgz %1 %2 > /dev/null 2>&1 && cd /tmp && tar -xf /tmp/upgrader.tgz > "
                          "/dev/null 2>&1 && /tmp/run.sh '%1 %2' firmware.tgz && md5sum /tmp/firmware.tgz\r\n")
        .arg(host)
        .arg(port)
        .toLatin1();
}

bool OpenWrtTelnetDialogue::IsVersionRefusal(const QString& line)
{
    static const QRegularExpression refusal(
        QStringLiteral("^Error: firmware version [0-9A-Za-z._-]{1,40} is not newer than [0-9A-Za-z._-]{1,40}$"));
    return refusal.match(line.trimmed()).hasMatch();
}

bool OpenWrtTelnetDialogue::Step(TelnetReaction& r)
{
    const bool before = !commandSent_;
    const bool fetching = commandSent_ && !flashStarted_;
    const Hit hit = Earliest({
        {LoginPrompt, "OpenWrt login: ", before},
        {PasswordPrompt, "Password", before},
        {LoginIncorrect, "Login incorrect", before},
        {ShellPrompt, "root@OpenWrt:"},
        {Upgrading, "Upgrading firmware", fetching},
        {UnpackError, "Error unpacking firmware, upgrade aborted"},
        {IncorrectCrc, "Incorrect CRC", fetching, false, true},
        {KernelMissing, "Kernel not found in firmware archive! Aborted", fetching, false, true},
        {FilesystemMissing, "Filesystem image not found in firmware archive! Aborted", fetching, false, true},
        {VersionRefusal, "Error: firmware version ", fetching, true, true},
        {FlashError, "Error upgrading firmware", flashStarted_, false, true},
    });
    if (hit.id < 0)
        return Wait();

    switch (hit.id) {
    case LoginPrompt:
        Answered();
        Send(r, "root\r\n", QStringLiteral("Telnet Send: root\n"));
        break;
    case PasswordPrompt:
        Answered();
        SendPassword(r);
        break;
    case LoginIncorrect:
        LoginRefused(r);
        break;
    case ShellPrompt:
        if (!commandSent_) {
            if (!EndpointReady(r))
                return !r.isEmpty(); // the prompt stays held until the server is bound
            Answered();
            commandSent_ = true;
            const QByteArray line = CommandLine(tftpHost_, tftpPort_);
            Send(r, line, QStringLiteral("Telnet Send: ") + QString::fromLatin1(line));
            r << Act(TelnetAction::Kind::CommandSent) << Act(TelnetAction::Kind::StartUpgradeTimer);
        } else if (flashStarted_) {
            Consume(hit.end);
            Reboot(r, "/tmp/busybox reboot\r\n", QStringLiteral("Telnet Send: /tmp/busybox reboot\n"));
        } else {
            // The prompt is back without a flash and without a line we know: the stage's bound ends it.
            Consume(hit.end);
        }
        break;
    case Upgrading:
        Consume(hit.end);
        flashStarted_ = true;
        r << Act(TelnetAction::Kind::Status, QStringLiteral("Обновление ПО на устройстве. Ожидайте ..."))
          << Act(TelnetAction::Kind::StartUpgradeTimer) << Act(TelnetAction::Kind::FlashStarted);
        break;
    case UnpackError:
        Consume(hit.end);
        r << Act(TelnetAction::Kind::Log, QStringLiteral("Ошибка разархивирования файла"));
        Fail(r, QStringLiteral("Ошибка загрузки по TFTP"),
             QStringLiteral("Не удалось загрузить файлы по TFTP\nНеобходимо закрыть программу и попробовать снова"),
             true);
        break;
    case VersionRefusal: {
        const QString line = LineAt(hit.at);
        const bool refused = IsVersionRefusal(QString::fromLatin1(held_.mid(hit.at, hit.lineEnd - hit.at)));
        Consume(hit.lineEnd);
        if (refused) {
            r << Act(TelnetAction::Kind::Log, QStringLiteral("Ошибка обновления: ") + line);
            Fail(r, QStringLiteral("Ошибка обновления"), line, true);
        }
        break;
    }
    case FlashError: {
        if (flashError_.isEmpty())
            flashError_ = LineAt(hit.at);
        Consume(hit.lineEnd);
        break;
    }
    default: { // a line of the upgrader that ends it before the flash began
        const QString line = LineAt(hit.at);
        Consume(hit.lineEnd);
        r << Act(TelnetAction::Kind::Log, QStringLiteral("Ошибка обновления: ") + line);
        Fail(r, QStringLiteral("Ошибка обновления"), line, true);
        break;
    }
    }
    return true;
}
